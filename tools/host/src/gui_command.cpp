// ostrel-host gui: opens a plug-in's editor in a window of our own, drives it
// with the timer it registers and its X file descriptor, and can save a
// screenshot.

#include "gui_command.h"

#include "x11_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <thread>
#include <vector>

namespace tarnwick::host {
namespace {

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

/// One block of program material (a loud sub under a busy top) per tick.
class Player {
  public:
    Player(HostedPlugin& p, const std::vector<std::vector<float>>& music)
        : plugin_(p), music_(music) {}
    void block() {
        constexpr std::uint32_t frames = 720;  // 15 ms at 48 kHz
        std::vector<std::vector<float>> in(2, std::vector<float>(frames)), out = in;
        if (!music_.empty() && !music_[0].empty()) {
            for (std::uint32_t i = 0; i < frames; ++i, ++n_) {
                const std::size_t at = n_ % music_[0].size();
                in[0][i] = music_[0][at];
                in[1][i] = music_[music_.size() > 1 ? 1 : 0][at];
            }
            plugin_.process(in, out, frames);
            return;
        }
        for (std::uint32_t i = 0; i < frames; ++i, ++n_) {
            const double t = static_cast<double>(n_) / 48000.0;
            const double burst = std::exp(-20.0 * std::fmod(t, 0.25));
            const double v = 0.8 * std::sin(2.0 * std::numbers::pi * 50.0 * t) +
                             0.9 * burst * std::sin(2.0 * std::numbers::pi * 1800.0 * t);
            in[0][i] = in[1][i] = static_cast<float>(v);
        }
        plugin_.process(in, out, frames);
    }

  private:
    HostedPlugin& plugin_;
    const std::vector<std::vector<float>>& music_;
    std::uint64_t n_ = 0;
};

/// Refuses with a message when the plug-in's editor cannot embed here.
bool editor_available(HostedPlugin& p, const clap_plugin_gui_t* gui) {
    if (gui == nullptr) {
        std::cerr << "ostrel-host: the plug-in has no editor\n";
        return false;
    }
    if (!gui->is_api_supported(p.plugin(), CLAP_WINDOW_API_X11, false)) {
        std::cerr << "ostrel-host: the plug-in's editor does not embed in X11 windows\n";
        return false;
    }
    return true;
}

}  // namespace

int run_gui(HostedPlugin& p, const GuiOptions& options) {
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (!editor_available(p, gui)) return 1;
    Display* display = open_display();
    if (display == nullptr) {
        std::cerr << "ostrel-host: cannot open the X display (is DISPLAY set?)\n";
        return 1;
    }
    if (!gui->create(p.plugin(), CLAP_WINDOW_API_X11, false)) {
        std::cerr << "ostrel-host: the plug-in refused to create its editor\n";
        XCloseDisplay(display);
        return 1;
    }
    if (options.scale != 1.0 && !gui->set_scale(p.plugin(), options.scale)) {
        std::cerr << "ostrel-host: the plug-in refused the scale " << options.scale << "\n";
    }
    std::uint32_t width = 0, height = 0;
    if (!gui->get_size(p.plugin(), &width, &height)) {
        std::cerr << "ostrel-host: the plug-in did not report its editor size\n";
        gui->destroy(p.plugin());
        XCloseDisplay(display);
        return 1;
    }
    int result = 0;
    {
        HostWindow host(display, width, height);
        const auto opening = std::chrono::steady_clock::now();
        if (embed_editor(p, host)) {
            host_tick(p);  // the first frame
            std::printf("editor opened and drew its first frame in %.1f ms\n",
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                  opening)
                            .count());
            gui->show(p.plugin());
            Player player(p, options.music);
            const auto period = tick_period(p);
            auto next = std::chrono::steady_clock::now();
            for (int frames = 1; host.still_open(); ++frames) {
                next += period;
                std::this_thread::sleep_until(next);
                if (options.play) player.block();
                host_tick(p);
                if (options.frames > 0 && frames >= options.frames) break;
            }
            if (!options.screenshot.empty()) {
                XSync(display, False);
                if (save_screenshot(display, host.window, host.width, host.height,
                                    options.screenshot)) {
                    std::cout << "screenshot " << host.width << "x" << host.height << " written to "
                              << options.screenshot << "\n";
                } else {
                    std::cerr << "ostrel-host: could not write " << options.screenshot << "\n";
                    result = 1;
                }
            }
        } else {
            std::cerr << "ostrel-host: the plug-in could not open its editor\n";
            for (const std::string& line : p.log)
                std::cerr << "  plug-in log: " << line << "\n";
            result = 1;
        }
        gui->destroy(p.plugin());
        p.on_request_resize = nullptr;
    }
    XCloseDisplay(display);
    return result;
}

}  // namespace tarnwick::host
