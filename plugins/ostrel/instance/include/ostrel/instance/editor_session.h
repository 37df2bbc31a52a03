#pragma once

// The editor as the plug-in's face drives it. The no-UI build has none; the
// editor library implements it and provides make_editor_session().

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "tarnwick/ui/editor_window_state.h"

namespace ostrel {

/// What an open editor asks of its host, in the host's terms (pixels).
struct EditorHostCalls {
    /// Asks the host to resize its window; true when it did.
    std::function<bool(tarnwick::ui::WindowSize pixels)> resize;
    /// The project changed (the editor kept a new size).
    std::function<void()> size_kept;
    /// Shows the host's menu for a parameter (host id) at a point of the
    /// editor's window (pixels from its top-left corner); false when the
    /// host has none to show. Unset for a host that offers no such menu.
    std::function<bool(std::uint32_t param_id, int x, int y)> context_menu;
};

class EditorSession {
  public:
    virtual ~EditorSession() = default;

    /// Opens the window inside `parent` (an X11 window id or an HWND).
    virtual bool open(std::uintptr_t parent, EditorHostCalls calls, std::string& error) = 0;
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    /// While hidden the audio plays normal and nothing is drawn.
    virtual bool hide() = 0;
    virtual bool show() = 0;
    /// One frame step (hosts that drive frames from their timer).
    virtual void tick() = 0;
    virtual void process_events() = 0;
    /// The connection to watch for input, or -1.
    virtual int event_fd() const = 0;
    virtual std::string gl_description() const = 0;
    /// The open window as its system names it (X11 window id, HWND), or 0.
    virtual std::uintptr_t native_window() const = 0;

    virtual float scale() const = 0;
    /// Refused while the window shows; the next opening uses it.
    virtual bool set_scale_while_closed(float factor) = 0;
    /// Takes effect at once (an open window is drawn at it).
    virtual bool rescale(float factor) = 0;
    /// The size to tell the host: a pending corner request or the current
    /// size, in pixels at the scale.
    virtual tarnwick::ui::WindowSize size_in_pixels() const = 0;
    /// Resizes an open window to a logical size.
    virtual void resize(tarnwick::ui::WindowSize logical) = 0;
    /// The display scale the system gives a host window (Windows: its DPI
    /// over 96), or 0 where the system says nothing (X11: the host tells).
    virtual float system_scale_of(std::uintptr_t window) const = 0;
    /// Runs with the new factor when the system's scale for the open window
    /// changes (Windows: another monitor's DPI).
    virtual void on_system_scale_change(std::function<void(float)> changed) = 0;
};

/// What an editor session is built on (the plug-in's internals).
struct EditorContext;
using EditorFactory = std::unique_ptr<EditorSession> (*)(const EditorContext& context);

/// The real editor (defined by the editor library; a no-UI build passes no factory).
std::unique_ptr<EditorSession> make_editor_session(const EditorContext& context);

}  // namespace ostrel
