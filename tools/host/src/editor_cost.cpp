#include "editor_cost.h"

#include <sys/resource.h>

#include <cstdio>

namespace tarnwick::host {
namespace {

double process_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

EditorCost::EditorCost(Display* display, Window host_window) : display_(display) {
    int error_base = 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, host_window, &root, &parent, &children, &count);
    int major = 1, minor = 1;
    if (count > 0 && XDamageQueryExtension(display_, &damage_event_, &error_base) &&
        XDamageQueryVersion(display_, &major, &minor)) {
        damage_ = XDamageCreate(display_, children[0], XDamageReportNonEmpty);
    }
    if (children != nullptr) XFree(children);
    XSync(display_, False);
    presented_since_last_look();
    started_ = std::chrono::steady_clock::now();
    cpu_started_ = process_cpu_seconds();
}

EditorCost::~EditorCost() {
    // Sent now: the damage dies with the editor's window.
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    XSync(display_, False);
}

bool EditorCost::presented_since_last_look() {
    if (damage_ == 0) return false;
    XSync(display_, False);
    bool damaged = false;
    XEvent e;
    while (XCheckTypedEvent(display_, damage_event_ + XDamageNotify, &e))
        damaged = true;
    // Emptied again, so the next frame reports anew.
    if (damaged) {
        XDamageSubtract(display_, damage_, None, None);
        XSync(display_, False);
    }
    return damaged;
}

void EditorCost::tick(const std::function<void()>& editor_tick) {
    const auto start = std::chrono::steady_clock::now();
    editor_tick();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++ticks_;
    if (presented_since_last_look()) {
        ++frames_;
        drawing_ms_ += ms;
    } else {
        idle_ms_ += ms;
    }
}

void EditorCost::report(const char* what) const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    const double cpu = process_cpu_seconds() - cpu_started_;
    const std::uint64_t idle_ticks = ticks_ - frames_;
    std::printf(
        "editor %s: %llu frames in %llu ticks over %.1f s (%.1f frames per second), "
        "process CPU %.0f %% of one core; a tick that draws %.2f ms, one that does not %.3f ms\n",
        what, static_cast<unsigned long long>(frames_), static_cast<unsigned long long>(ticks_),
        seconds, seconds > 0.0 ? static_cast<double>(frames_) / seconds : 0.0,
        seconds > 0.0 ? 100.0 * cpu / seconds : 0.0,
        frames_ > 0 ? drawing_ms_ / static_cast<double>(frames_) : 0.0,
        idle_ticks > 0 ? idle_ms_ / static_cast<double>(idle_ticks) : 0.0);
    if (damage_ == 0) std::printf("  (no X DAMAGE extension: frames not counted)\n");
}

}  // namespace tarnwick::host
