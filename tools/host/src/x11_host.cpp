// The X11 pieces of the host tool: display, our window, the event loop.

#include "x11_host.h"

#include <X11/Xutil.h>
#include <poll.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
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

/// An 8-bit channel from a pixel, whatever the screen's channel mask
/// (5 or 6 bits on 16-bit screens, 10 on 30-bit ones).
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    const unsigned long max = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    return static_cast<unsigned char>((value * 255u + max / 2) / max);
}

bool save_screenshot(Display* display, Window window, std::uint32_t width, std::uint32_t height,
                     const std::string& path) {
    XImage* image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            unsigned char* out = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            out[0] = channel(p, image->red_mask);
            out[1] = channel(p, image->green_mask);
            out[2] = channel(p, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3,
                          rgb.data(), static_cast<int>(width) * 3) != 0;
}

bool write_screenshot(const HostWindow& host, const std::string& path) {
    XSync(host.display, False);
    if (!save_screenshot(host.display, host.window, host.width, host.height, path)) {
        std::cerr << "ostrel-host: could not write " << path << "\n";
        return false;
    }
    std::cout << "screenshot " << host.width << "x" << host.height << " written to " << path
              << "\n";
    return true;
}

namespace {

/// The editor's window inside ours, or 0.
Window editor_of(const HostWindow& host) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(host.display, host.window, &root, &parent, &children, &count);
    if (count == 0) return 0;
    const Window editor = children[0];
    XFree(children);
    return editor;
}

/// A pointer event at pixel (x, y) of the editor, then two ticks.
void send_pointer(const HostWindow& host, Window editor, int type, int x, int y, unsigned button,
                  const std::function<void()>& tick) {
    XEvent e{};
    e.xany.type = type;
    e.xany.display = host.display;
    e.xany.window = editor;
    if (type == MotionNotify) {
        e.xmotion.x = x;
        e.xmotion.y = y;
        e.xmotion.state = button == Button3 ? Button3Mask : Button1Mask;
        e.xmotion.same_screen = True;
    } else {
        e.xbutton.x = x;
        e.xbutton.y = y;
        e.xbutton.button = button;
        e.xbutton.same_screen = True;
    }
    XSendEvent(host.display, editor, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
               &e);
    XSync(host.display, False);
    tick();
    tick();
}

}  // namespace

void drag_in_editor(const HostWindow& host, double scale, int x, int y, int dy,
                    const std::function<void()>& tick) {
    const Window editor = editor_of(host);
    if (editor == 0) return;
    const auto px = [scale](int v) { return static_cast<int>(v * scale); };
    send_pointer(host, editor, ButtonPress, px(x), px(y), Button1, tick);
    const int step = dy < 0 ? -10 : 10;
    for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step)
        send_pointer(host, editor, MotionNotify, px(x), px(y + moved), Button1, tick);
    send_pointer(host, editor, ButtonRelease, px(x), px(y + dy), Button1, tick);
}

void right_click_in_editor(const HostWindow& host, double scale, int x, int y,
                           const std::function<void()>& tick) {
    const Window editor = editor_of(host);
    if (editor == 0) return;
    const auto px = [scale](int v) { return static_cast<int>(v * scale); };
    send_pointer(host, editor, MotionNotify, px(x), px(y), 0, tick);
    send_pointer(host, editor, ButtonPress, px(x), px(y), Button3, tick);
    send_pointer(host, editor, ButtonRelease, px(x), px(y), Button3, tick);
}

}  // namespace tarnwick::host
