// The window host on Windows: our top-level window (win32_host.h), this
// thread's messages (the editor's frame timer among them), a screenshot of
// the screen where the window shows, and the process's CPU time.

#include <windows.h>

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "win32_host.h"
#include "window_host.h"

namespace tarnwick::host {
namespace {

double cpu_seconds() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime) *
               1e-7;
    };
    return seconds(kernel) + seconds(user);
}

/// The CPU share only: Windows does not tell a host when a child window presents.
class Win32Cost final : public CostMeter {
  public:
    void tick(const std::function<void()>& editor_tick) override { editor_tick(); }
    void report(const char* what) const override {
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        std::printf(
            "editor cost %s: %.0f %% of a core over %.1f s (frames are not counted on "
            "Windows)\n",
            what, 100.0 * (cpu_seconds() - cpu_started_) / wall, wall);
    }

  private:
    std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    double cpu_started_ = cpu_seconds();
};

class Win32WindowHost final : public WindowHost {
  public:
    Win32WindowHost(std::uint32_t width, std::uint32_t height)
        : width_(width),
          height_(height),
          window_(open_host_window(static_cast<LONG>(width), static_cast<LONG>(height))) {}
    ~Win32WindowHost() override { DestroyWindow(window_); }
    std::uintptr_t native() const override { return reinterpret_cast<std::uintptr_t>(window_); }
    void resize(std::uint32_t width, std::uint32_t height) override {
        fit_window(window_, static_cast<LONG>(width), static_cast<LONG>(height));
        width_ = width;
        height_ = height;
    }
    std::uint32_t width() const override { return width_; }
    std::uint32_t height() const override { return height_; }
    bool run_until(std::chrono::steady_clock::time_point deadline) override {
        const auto left = deadline - std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        return pump(ms > 0 ? static_cast<DWORD>(ms) : 0);
    }
    void drag(double scale, int x, int y, int dy, const std::function<void()>& tick) override {
        HWND editor = GetWindow(window_, GW_CHILD);
        const auto at = [&](int moved) {
            return MAKELPARAM(static_cast<int>(x * scale), static_cast<int>((y + moved) * scale));
        };
        // Each event in a frame of its own, as a user's hand gives them: a
        // paint comes only once the queue holds nothing else, so once the
        // editor has painted it has seen the event.
        const auto send = [&](UINT message, WPARAM buttons, int moved) {
            PostMessageW(editor, message, buttons, at(moved));
            InvalidateRect(editor, nullptr, FALSE);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (GetUpdateRect(editor, nullptr, FALSE) != FALSE &&
                   std::chrono::steady_clock::now() < deadline && pump(1)) {
            }
            tick();
        };
        send(WM_LBUTTONDOWN, MK_LBUTTON, 0);
        const int step = dy < 0 ? -10 : 10;
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step)
            send(WM_MOUSEMOVE, MK_LBUTTON, moved);
        send(WM_LBUTTONUP, 0, dy);
    }
    void right_click(double scale, int x, int y, const std::function<void()>& tick) override {
        HWND editor = GetWindow(window_, GW_CHILD);
        const LPARAM at = MAKELPARAM(static_cast<int>(x * scale), static_cast<int>(y * scale));
        // Each event in a frame of its own, as in a drag.
        for (const auto& [message, buttons] : {std::pair<UINT, WPARAM>{WM_MOUSEMOVE, 0},
                                               {WM_RBUTTONDOWN, MK_RBUTTON},
                                               {WM_RBUTTONUP, 0}}) {
            PostMessageW(editor, message, buttons, at);
            InvalidateRect(editor, nullptr, FALSE);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (GetUpdateRect(editor, nullptr, FALSE) != FALSE &&
                   std::chrono::steady_clock::now() < deadline && pump(1)) {
            }
            tick();
        }
    }
    bool screenshot(const std::string& path) override {
        // A loaded machine can take long to draw the last frame.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!editor_drawn()) {
            if (std::chrono::steady_clock::now() > deadline) {
                std::cerr << "ostrel-host: the editor had not drawn at the window's size after "
                             "60 s; the screenshot shows what there is\n";
                break;
            }
            if (!pump(10)) return false;
        }
        const int w = static_cast<int>(width_), h = static_cast<int>(height_);
        std::vector<unsigned char> rgb = read_screen(w, h);
        const bool all_black =
            std::all_of(rgb.begin(), rgb.end(), [](unsigned char c) { return c == 0; });
        if (all_black) {
            // Wine does not composite a child OpenGL window into what GDI
            // sees of the screen: read the editor's last frame from its
            // drawable through a context of ours.
            std::vector<unsigned char> gl = read_editor_gl(w, h);
            if (!gl.empty()) rgb = std::move(gl);
        }
        if (stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) == 0) {
            std::cerr << "ostrel-host: could not write " << path << "\n";
            return false;
        }
        std::printf("screenshot %dx%d written to %s\n", w, h, path.c_str());
        return true;
    }
    std::unique_ptr<CostMeter> cost_meter() override { return std::make_unique<Win32Cost>(); }

  private:
    /// Whether the editor shows its picture at our window's size: its window
    /// as large as our client area and nothing of it left to paint (a size
    /// change repaints it whole).
    bool editor_drawn() const {
        HWND editor = GetWindow(window_, GW_CHILD);
        RECT area{};
        return editor != nullptr && GetClientRect(editor, &area) &&
               area.right == static_cast<LONG>(width_) &&
               area.bottom == static_cast<LONG>(height_) &&
               GetUpdateRect(editor, nullptr, FALSE) == FALSE;
    }

    /// An OpenGL editor's last frame, read from its window's back buffer
    /// through a context of ours (the drawable keeps it after presenting, as
    /// Mesa's does); empty when that fails.
    std::vector<unsigned char> read_editor_gl(int w, int h) const {
        HWND editor = GetWindow(window_, GW_CHILD);
        if (editor == nullptr) return {};
        HDC dc = GetDC(editor);
        HGLRC context = GetPixelFormat(dc) != 0 ? wglCreateContext(dc) : nullptr;
        std::vector<unsigned char> rgb;
        if (context != nullptr) {
            HDC previous_dc = wglGetCurrentDC();
            HGLRC previous = wglGetCurrentContext();
            if (wglMakeCurrent(dc, context)) {
                std::vector<unsigned char> rgba(static_cast<std::size_t>(w) *
                                                static_cast<std::size_t>(h) * 4);
                glReadBuffer(GL_BACK);
                glPixelStorei(GL_PACK_ALIGNMENT, 1);
                glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
                if (glGetError() == GL_NO_ERROR) {
                    rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
                    for (int y = 0; y < h; ++y) {  // GL rows run bottom-up
                        for (int x = 0; x < w; ++x) {
                            const unsigned char* in = &rgba[(static_cast<std::size_t>(h - 1 - y) *
                                                                 static_cast<std::size_t>(w) +
                                                             static_cast<std::size_t>(x)) *
                                                            4];
                            unsigned char* out =
                                &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                      static_cast<std::size_t>(x)) *
                                     3];
                            out[0] = in[0];
                            out[1] = in[1];
                            out[2] = in[2];
                        }
                    }
                }
            }
            wglMakeCurrent(previous_dc, previous);
            wglDeleteContext(context);
        }
        ReleaseDC(editor, dc);
        return rgb;
    }

    /// What the screen shows where our window's client area is.
    std::vector<unsigned char> read_screen(int w, int h) const {
        POINT origin{0, 0};
        ClientToScreen(window_, &origin);
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        const auto pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        std::vector<unsigned char> bgra(pixels * 4);
        GetDIBits(memory, bitmap, 0, static_cast<UINT>(h), bgra.data(), &info, DIB_RGB_COLORS);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        std::vector<unsigned char> rgb(pixels * 3);
        for (std::size_t i = 0; i < pixels; ++i) {
            rgb[i * 3] = bgra[i * 4 + 2];
            rgb[i * 3 + 1] = bgra[i * 4 + 1];
            rgb[i * 3 + 2] = bgra[i * 4];
        }
        return rgb;
    }

    std::uint32_t width_, height_;
    HWND window_;
};

/// Per-monitor DPI awareness, as current DAWs declare it: the system then
/// tells windows their real DPI instead of scaling a 96-DPI picture.
void declare_dpi_awareness() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    const auto set_context = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
    const auto PER_MONITOR_AWARE_V2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    if (set_context == nullptr || !set_context(PER_MONITOR_AWARE_V2)) SetProcessDPIAware();
}

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(std::uint32_t width, std::uint32_t height,
                                             std::string&) {
    declare_dpi_awareness();
    return std::make_unique<Win32WindowHost>(width, height);
}

const char* WindowHost::clap_api() {
    return "win32";
}

const char* WindowHost::vst3_platform_type() {
    return "HWND";
}

}  // namespace tarnwick::host
