#pragma once

// Our top-level window that a plug-in's editor embeds into, on this
// platform's window system (X11 or Win32), with the main thread's loop around
// it: all that the editor commands need to know of the window system.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tarnwick::host {

/// What an open editor costs while it runs.
class CostMeter {
  public:
    virtual ~CostMeter() = default;
    /// Runs one tick of the editor, timed.
    virtual void tick(const std::function<void()>& editor_tick) = 0;
    /// Prints the stretch since the meter started.
    virtual void report(const char* what) const = 0;
};

class WindowHost {
  public:
    /// A shown window whose client area is `width` x `height` pixels; null
    /// with `error` when the window system is not there.
    static std::unique_ptr<WindowHost> open(std::uint32_t width, std::uint32_t height,
                                            std::string& error);
    virtual ~WindowHost() = default;

    /// The CLAP window API and the VST3 platform type of this window system.
    static const char* clap_api();
    static const char* vst3_platform_type();

    /// What an editor embeds into: an X11 window id or an HWND.
    virtual std::uintptr_t native() const = 0;
    virtual void resize(std::uint32_t width, std::uint32_t height) = 0;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    /// Handles the window system's events until `deadline` (Windows: every
    /// message of this thread, the editor's own frame timer among them);
    /// false once the user closed the window.
    virtual bool run_until(std::chrono::steady_clock::time_point deadline) = 0;
    /// A knob drag as the window system delivers it to the embedded editor:
    /// press at (x, y) points at `scale`, move by `dy` in 10-point steps,
    /// release; `tick` runs after each event.
    virtual void drag(double scale, int x, int y, int dy, const std::function<void()>& tick) = 0;
    /// A right-click there: press and release of the right button.
    virtual void right_click(double scale, int x, int y, const std::function<void()>& tick) = 0;
    /// Saves what the window shows as a PNG and says where (or why not).
    virtual bool screenshot(const std::string& path) = 0;
    /// Starts measuring what the editor costs.
    virtual std::unique_ptr<CostMeter> cost_meter() = 0;
};

}  // namespace tarnwick::host
