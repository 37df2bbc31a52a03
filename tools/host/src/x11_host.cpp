// The X11 pieces of the host tool: display, our window, the event loop.

#include "x11_host.h"

#include <poll.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace tarnwick::host {

Display* open_display() {
    Display* display = nullptr;
    for (int attempt = 0; attempt < 20 && display == nullptr; ++attempt) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return display;
}

HostWindow::HostWindow(Display* d, std::uint32_t w, std::uint32_t h)
    : display(d), width(w), height(h) {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, w, h, 0, 0, 0);
    XStoreName(display, window, "ostrel-host");
    close_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &close_atom, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    XSync(display, False);
}

HostWindow::~HostWindow() {
    XDestroyWindow(display, window);
}

void HostWindow::resize(std::uint32_t w, std::uint32_t h) {
    XResizeWindow(display, window, w, h);
    XSync(display, False);
    width = w;
    height = h;
}

bool HostWindow::still_open() {
    bool open = true;
    while (XPending(display) > 0) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == ClientMessage && static_cast<Atom>(e.xclient.data.l[0]) == close_atom) {
            open = false;
        }
    }
    return open;
}

bool embed_editor(HostedPlugin& p, HostWindow& host) {
    p.on_request_resize = [&host](std::uint32_t w, std::uint32_t h) {
        host.resize(w, h);
        return true;
    };
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = host.window;
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    return gui != nullptr && gui->set_parent(p.plugin(), &window);
}

std::chrono::milliseconds tick_period(const HostedPlugin& p) {
    std::uint32_t period = 0;
    for (const auto& t : p.timers)
        period = period == 0 ? t.period_ms : std::min(period, t.period_ms);
    return std::chrono::milliseconds(period == 0 ? 15 : period);
}

void host_tick(HostedPlugin& p) {
    const auto* timer = p.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    const auto* fd_support = p.extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    std::vector<pollfd> fds;
    for (int fd : p.fds)
        fds.push_back({fd, POLLIN, 0});
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
        for (const pollfd& f : fds) {
            if ((f.revents & POLLIN) != 0 && fd_support != nullptr) {
                fd_support->on_fd(p.plugin(), f.fd, CLAP_POSIX_FD_READ);
            }
        }
    }
    for (const auto& t : std::vector(p.timers)) {
        if (timer != nullptr) timer->on_timer(p.plugin(), t.id);
    }
}

}  // namespace tarnwick::host
