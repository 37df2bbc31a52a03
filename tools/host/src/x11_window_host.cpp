// The window host on X11: our top-level window (x11_host.h), its events, a
// screenshot read back from the X server, and the editor's cost measured
// through X DAMAGE.

#include <X11/Xlib.h>

#include <thread>

#include "editor_cost.h"
#include "window_host.h"
#include "x11_host.h"

namespace tarnwick::host {
namespace {

class X11Cost final : public CostMeter {
  public:
    X11Cost(Display* display, Window window) : cost_(display, window) {}
    void tick(const std::function<void()>& editor_tick) override { cost_.tick(editor_tick); }
    void report(const char* what) const override { cost_.report(what); }

  private:
    EditorCost cost_;
};

class X11WindowHost final : public WindowHost {
  public:
    X11WindowHost(Display* display, std::uint32_t width, std::uint32_t height)
        : display_(display), window_(std::make_unique<HostWindow>(display, width, height)) {}
    ~X11WindowHost() override {
        window_.reset();  // before the connection it lives on
        XCloseDisplay(display_);
    }
    std::uintptr_t native() const override { return window_->window; }
    void resize(std::uint32_t width, std::uint32_t height) override {
        window_->resize(width, height);
    }
    std::uint32_t width() const override { return window_->width; }
    std::uint32_t height() const override { return window_->height; }
    bool run_until(std::chrono::steady_clock::time_point deadline) override {
        std::this_thread::sleep_until(deadline);
        return window_->still_open();
    }
    void drag(double scale, int x, int y, int dy, const std::function<void()>& tick) override {
        drag_in_editor(*window_, scale, x, y, dy, tick);
    }
    void right_click(double scale, int x, int y, const std::function<void()>& tick) override {
        right_click_in_editor(*window_, scale, x, y, tick);
    }
    bool screenshot(const std::string& path) override { return write_screenshot(*window_, path); }
    std::unique_ptr<CostMeter> cost_meter() override {
        return std::make_unique<X11Cost>(display_, window_->window);
    }

  private:
    Display* display_;
    std::unique_ptr<HostWindow> window_;
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(std::uint32_t width, std::uint32_t height,
                                             std::string& error) {
    Display* display = open_display();
    if (display == nullptr) {
        error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }
    return std::make_unique<X11WindowHost>(display, width, height);
}

const char* WindowHost::clap_api() {
    return "x11";
}

const char* WindowHost::vst3_platform_type() {
    return "X11EmbedWindowID";
}

}  // namespace tarnwick::host
