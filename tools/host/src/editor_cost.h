#pragma once

// What an open editor costs: the frames it presents (damage to its X window,
// as a compositor sees them), the time spent in its timer, and the process's
// CPU time (the software renderer's threads included).

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace tarnwick::host {

class EditorCost {
  public:
    /// Watches the first child of `host_window` (the embedded editor).
    EditorCost(Display* display, Window host_window);
    ~EditorCost();
    EditorCost(const EditorCost&) = delete;
    EditorCost& operator=(const EditorCost&) = delete;

    /// Runs one tick of the editor, timed, and counts whether it presented.
    void tick(const std::function<void()>& editor_tick);
    /// Frames presented so far.
    std::uint64_t frames() const { return frames_; }
    /// Prints the stretch since construction: frames per second, CPU share
    /// of one core, the time a tick takes when it draws and when it does not.
    void report(const char* what) const;

  private:
    bool presented_since_last_look();

    Display* display_;
    Damage damage_ = 0;
    int damage_event_ = 0;
    std::chrono::steady_clock::time_point started_;
    double cpu_started_ = 0.0;
    std::uint64_t ticks_ = 0, frames_ = 0;
    double drawing_ms_ = 0.0, idle_ms_ = 0.0;
};

}  // namespace tarnwick::host
