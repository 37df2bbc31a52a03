#pragma once

// What the host tool's X11 commands share: the X connection, our top-level
// window for an editor to embed into, and one turn of a host's event loop.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "clap_loader.h"
#include "plugin_timers.h"

namespace tarnwick::host {

/// Opens the X display, waiting a moment for a just-started X server.
Display* open_display();

/// Our top-level window that the editor embeds into.
struct HostWindow {
    Display* display = nullptr;
    Window window = 0;
    Atom close_atom = 0;
    std::uint32_t width = 0, height = 0;

    HostWindow(Display* d, std::uint32_t w, std::uint32_t h);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    void resize(std::uint32_t w, std::uint32_t h);
    /// Handles our own window's events; false once the user closed it.
    bool still_open();
};

/// Writes `window`'s pixels (any screen depth) to a PNG file.
bool save_screenshot(Display* display, Window window, std::uint32_t width, std::uint32_t height,
                     const std::string& path);

/// Saves `host`'s window as it shows now and says where (or why not).
bool write_screenshot(const HostWindow& host, const std::string& path);

/// A pointer drag in the editor (the host window's child) as the X server
/// would deliver it: press at (x, y), move by dy in 10-point steps, release;
/// `tick` runs after each event so the editor sees them one frame at a time.
void drag_in_editor(const HostWindow& host, double scale, int x, int y, int dy,
                    const std::function<void()>& tick);
/// A right-click there (pointer moved, right button pressed and released).
void right_click_in_editor(const HostWindow& host, double scale, int x, int y,
                           const std::function<void()>& tick);

/// Embeds the plug-in's created editor in `host` and follows its resize
/// requests; false when set_parent refuses.
bool embed_editor(HostedPlugin& p, HostWindow& host);

}  // namespace tarnwick::host
