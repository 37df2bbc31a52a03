// The Win32 window layer: a child window of the host's window with a WGL
// OpenGL 3.2 core context, driven by its own frame timer on the thread that
// owns the host's window.

#include "gl_api_win32.h"

#include <windowsx.h>

#include <cfloat>
#include <cstring>
#include <string>

#include "imgui_impl_opengl3.h"
#include "key_map.h"
#include "tarnwick/ui/window/gl_window.h"

#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif

namespace tarnwick::ui {
namespace {

constexpr UINT_PTR FRAME_TIMER = 1;

#ifndef WGL_CONTEXT_MAJOR_VERSION_ARB
#define WGL_CONTEXT_MAJOR_VERSION_ARB 0x2091
#define WGL_CONTEXT_MINOR_VERSION_ARB 0x2092
#define WGL_CONTEXT_PROFILE_MASK_ARB 0x9126
#define WGL_CONTEXT_CORE_PROFILE_BIT_ARB 0x00000001
#endif
using CreateContextAttribs = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

HMODULE this_module() {
    HMODULE module = nullptr;
    GetModuleHandleExW(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        reinterpret_cast<LPCWSTR>(&this_module), &module);
    return module;
}

/// A class name unique to this module, so two plug-ins never share one.
std::wstring class_name() {
    return L"TarnwickEditor" + std::to_wstring(reinterpret_cast<std::uintptr_t>(this_module()));
}

/// Keeps the host's current GL context and restores it afterwards.
class SavedContext {
  public:
    SavedContext() : dc_(wglGetCurrentDC()), context_(wglGetCurrentContext()) {}
    ~SavedContext() { wglMakeCurrent(dc_, context_); }

  private:
    HDC dc_;
    HGLRC context_;
};

class Win32GlWindow final : public GlWindow {
  public:
    explicit Win32GlWindow(std::uint32_t frame_period_ms) : frame_period_ms_(frame_period_ms) {}
    ~Win32GlWindow() override { close(); }

    static bool fail(std::string& error, const char* message) {
        error = message;
        return false;
    }

    /// The child window, an OpenGL 3.2 core context in it, then the toolkit.
    bool create(HWND parent, WindowSize logical, float scale, WindowCallbacks callbacks,
                std::string& error) {
        callbacks_ = std::move(callbacks);
        logical_ = logical;
        scale_ = scale;
        parent_ = parent;
        if (!create_window(error) || !set_pixel_format(error)) return false;
        SavedContext saved;
        if (!create_gl_context(error)) return false;
        wglMakeCurrent(dc_, context_);
        // A core context whose driver lacks a 3.2 function falls back too.
        if (renderer_ == GlRenderer::Core32 && !tarnwick_load_gl()) {
            wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
            context_ = wglCreateContext(dc_);
            if (context_ == nullptr) return fail(error, "cannot create an OpenGL context");
            renderer_ = GlRenderer::FixedFunction;
            wglMakeCurrent(dc_, context_);
        }
        driver_ = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                  " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!start_toolkit_context(imgui_, callbacks_)) {
            return fail(error, "the OpenGL renderer failed to start");
        }
        dpi_scale_ = GlWindow::system_scale_of(reinterpret_cast<std::uintptr_t>(hwnd_));
        SetTimer(hwnd_, FRAME_TIMER, frame_period_ms_, nullptr);
        // A paint that came before the context existed drew nothing.
        InvalidateRect(hwnd_, nullptr, FALSE);
        return true;
    }

    bool create_window(std::string& error) {
        const std::wstring name = class_name();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        // Every size change repaints the whole window.
        wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &Win32GlWindow::procedure;
        wc.hInstance = this_module();
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = name.c_str();
        RegisterClassExW(&wc);  // fails harmlessly when already registered

        const WindowSize px = to_pixels(logical_, scale_);
        hwnd_ = CreateWindowExW(0, name.c_str(), L"",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                                static_cast<int>(px.width), static_cast<int>(px.height), parent_,
                                nullptr, this_module(), nullptr);
        if (hwnd_ == nullptr) return fail(error, "cannot create the editor window");
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        dc_ = GetDC(hwnd_);
        return true;
    }

    bool set_pixel_format(std::string& error) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        pfd.cAlphaBits = 8;
        pfd.cDepthBits = 24;
        pfd.cStencilBits = 8;
        pfd.iLayerType = PFD_MAIN_PLANE;
        const int format = ChoosePixelFormat(dc_, &pfd);
        return (format != 0 && SetPixelFormat(dc_, format, &pfd)) ||
               fail(error, "no suitable pixel format");
    }

    /// The core context, reached through a legacy one, or the legacy one
    /// itself where the driver has no 3.2 (Windows' own OpenGL 1.1 in remote
    /// sessions and virtual machines). The caller saves and restores the
    /// current context.
    bool create_gl_context(std::string& error) {
        HGLRC bootstrap = wglCreateContext(dc_);
        if (bootstrap == nullptr) return fail(error, "cannot create an OpenGL context");
        wglMakeCurrent(dc_, bootstrap);
        const auto create_context = reinterpret_cast<CreateContextAttribs>(
            reinterpret_cast<void*>(wglGetProcAddress("wglCreateContextAttribsARB")));
        if (create_context != nullptr) {
            const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB,
                                      3,
                                      WGL_CONTEXT_MINOR_VERSION_ARB,
                                      2,
                                      WGL_CONTEXT_PROFILE_MASK_ARB,
                                      WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                                      0};
            context_ = create_context(dc_, nullptr, attributes);
        }
        wglMakeCurrent(nullptr, nullptr);
        if (context_ != nullptr) {
            wglDeleteContext(bootstrap);
            renderer_ = GlRenderer::Core32;
        } else {
            context_ = bootstrap;
            renderer_ = GlRenderer::FixedFunction;
        }
        return true;
    }

    void tick() override {
        if (hwnd_ == nullptr || paused() || !seen(viewable())) return;
        if (callbacks_.before_frame) callbacks_.before_frame();
        if (!frame_due(imgui_, callbacks_, need_ == KeyboardNeed::Text)) return;
        {
            SavedContext saved;
            wglMakeCurrent(dc_, context_);
            draw_frame(imgui_, callbacks_, logical_, scale_);
            end_of_tick(ImGui::GetIO());
        }
        follow_keyboard_need(callbacks_.keyboard_need ? callbacks_.keyboard_need()
                                                      : KeyboardNeed::Nothing);
    }

    /// Shown with every ancestor, and the host's top window not minimised.
    bool viewable() const {
        return IsWindowVisible(hwnd_) != FALSE && IsIconic(GetAncestor(hwnd_, GA_ROOT)) == FALSE;
    }

    /// Holds the keyboard focus while the editor needs keys and gives it back
    /// to the window that had it after. Taken when the need arises or on a
    /// press in the editor (whatever window holds it then), never by itself
    /// later (the host may have moved it).
    void follow_keyboard_need(KeyboardNeed need) {
        const bool take = need != KeyboardNeed::Nothing &&
                          (pressed_ || (need_ == KeyboardNeed::Nothing && !holding_focus_));
        if (take) {
            HWND current = GetFocus();
            if (current != hwnd_) {
                host_focus_ = current;
                SetFocus(hwnd_);
            }
            holding_focus_ = true;
        } else if (need == KeyboardNeed::Nothing && holding_focus_) {
            if (GetFocus() == hwnd_) SetFocus(host_focus_target());
            holding_focus_ = false;
        }
        if (need == KeyboardNeed::Nothing && need_ != KeyboardNeed::Nothing) {
            ImGui::SetCurrentContext(imgui_);
            release_held_keys(ImGui::GetIO());
        }
        need_ = need;
        pressed_ = false;
    }

    /// The next frame comes a whole period after this one ended: a frame
    /// slower than the period (a software renderer) must not leave a timer
    /// message always waiting, or a host's loop never sees its queue empty.
    void rearm_frame_timer() {
        if (hwnd_ == nullptr) return;
        KillTimer(hwnd_, FRAME_TIMER);
        MSG due;
        while (PeekMessageW(&due, hwnd_, WM_TIMER, WM_TIMER, PM_REMOVE)) {
        }
        SetTimer(hwnd_, FRAME_TIMER, frame_period_ms_, nullptr);
    }

    /// Where keys the editor does not use go: the window that had the focus.
    HWND host_focus_target() const {
        return host_focus_ != nullptr && IsWindow(host_focus_) ? host_focus_ : parent_;
    }

    void process_events() override {
        MSG msg;
        while (hwnd_ != nullptr && PeekMessageW(&msg, hwnd_, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    void resize(WindowSize logical) override {
        if (hwnd_ == nullptr) return;
        logical_ = logical;
        contents_lost();
        const WindowSize px = to_pixels(logical_, scale_);
        SetWindowPos(hwnd_, nullptr, 0, 0, static_cast<int>(px.width), static_cast<int>(px.height),
                     SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
    }

    void set_scale(float scale) override {
        if (hwnd_ == nullptr || scale == scale_) return;
        {
            SavedContext saved;
            wglMakeCurrent(dc_, context_);
            end_toolkit_context(imgui_, callbacks_, true);
            scale_ = scale;
            start_toolkit_context(imgui_, callbacks_);
        }
        resize(logical_);
    }

    void present(bool, const std::vector<PixelRect>&) override { SwapBuffers(dc_); }

    int event_fd() const override { return -1; }
    std::uintptr_t native_handle() const override {
        return reinterpret_cast<std::uintptr_t>(hwnd_);
    }

  private:
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<Win32GlWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr && self->imgui_ != nullptr) {
            if (const auto result = self->handle(message, w, l); result >= 0) return result;
        }
        return DefWindowProcW(hwnd, message, w, l);
    }

    /// Returns the message's result, or -1 to let Windows handle it.
    LRESULT handle(UINT message, WPARAM w, LPARAM l) {
        if (message == WM_TIMER) {
            if (w == FRAME_TIMER) {
                tick();
                rearm_frame_timer();
                // Last, from a copy: the window may be gone when it returns.
                if (callbacks_.after_frame) {
                    const std::function<void()> after = callbacks_.after_frame;
                    after();
                }
            }
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        if (message == WM_DPICHANGED_AFTERPARENT) {
            // The window moved to a monitor of another scale (the owner decides).
            const float dpi_scale = system_scale_of(reinterpret_cast<std::uintptr_t>(hwnd_));
            if (dpi_scale > 0.0f && dpi_scale != dpi_scale_) {
                dpi_scale_ = dpi_scale;
                if (callbacks_.system_scale_changed) callbacks_.system_scale_changed(dpi_scale);
            }
            return 0;
        }
        if (message == WM_PAINT) {
            // The whole picture at once, so that once nothing of the window
            // is left to paint it shows the editor at its size (hosts and
            // tests can tell that from the window's update region).
            PAINTSTRUCT ps;
            BeginPaint(hwnd_, &ps);
            contents_lost();
            tick();
            EndPaint(hwnd_, &ps);
            return 0;
        }
        const LRESULT result = handle_input(message, w, l);
        if (result >= 0) input_arrived();
        return result;
    }

    /// Pointer, keyboard and focus messages into the toolkit's input.
    LRESULT handle_input(UINT message, WPARAM w, LPARAM l) {
        ImGui::SetCurrentContext(imgui_);
        ImGuiIO& io = ImGui::GetIO();
        const auto mouse_at = [&] {
            pointer_moved(io, ImVec2(static_cast<float>(GET_X_LPARAM(l)) / scale_,
                                     static_cast<float>(GET_Y_LPARAM(l)) / scale_));
        };
        const auto button = [&](int b, bool down) {
            mouse_at();
            if (down) {
                button_pressed(io, b);
                SetCapture(hwnd_);
                pressed_ = true;
            } else {
                button_released(io, b);
                ReleaseCapture();
            }
            return 0;
        };
        switch (message) {
            case WM_MOUSEMOVE:
                mouse_at();
                if (!tracking_leave_) {
                    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
                    tracking_leave_ = TrackMouseEvent(&track) != FALSE;
                }
                return 0;
            case WM_MOUSELEAVE:
                // Gone, unless a drag holds the pointer (it goes on outside).
                tracking_leave_ = false;
                if (GetCapture() != hwnd_) pointer_moved(io, ImVec2(-FLT_MAX, -FLT_MAX));
                return 0;
            case WM_LBUTTONDOWN:
                return button(0, true);
            case WM_LBUTTONUP:
                return button(0, false);
            case WM_RBUTTONDOWN:
                return button(1, true);
            case WM_RBUTTONUP:
                return button(1, false);
            case WM_MBUTTONDOWN:
                return button(2, true);
            case WM_MBUTTONUP:
                return button(2, false);
            case WM_MOUSEWHEEL:
                io.MouseWheel += static_cast<float>(GET_WHEEL_DELTA_WPARAM(w)) / WHEEL_DELTA;
                return 0;
            case WM_KEYDOWN:
            case WM_KEYUP:
            case WM_SYSKEYDOWN:
            case WM_SYSKEYUP:
            case WM_CHAR:
                return handle_key(message, w, l, io);
            case WM_KILLFOCUS:
                holding_focus_ = false;  // the host moved the focus on
                release_held_keys(io);   // their releases go where it went
                return 0;
            default:
                return -1;
        }
    }

    /// A key or a character: to the toolkit while the editor needs it, else
    /// on to the window that had the focus.
    LRESULT handle_key(UINT message, WPARAM w, LPARAM l, ImGuiIO& io) {
        if (message == WM_CHAR) {
            if (need_ != KeyboardNeed::Text) {
                PostMessageW(host_focus_target(), message, w, l);
            } else if (w > 0 && w < 0x10000) {
                io.AddInputCharacterUTF16(static_cast<ImWchar16>(w));
            }
            return 0;
        }
        const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
        const bool modifier = w == VK_SHIFT || w == VK_CONTROL;
        const int key = imgui_key(static_cast<unsigned long>(w));
        if (!editor_uses_key(need_, key, modifier)) {
            PostMessageW(host_focus_target(), message, w, l);
            return 0;
        }
        key_changed(io, key, down);
        io.KeyShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        io.KeyCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        io.KeyAlt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        return 0;
    }

    void close() {
        if (hwnd_ == nullptr) return;
        KillTimer(hwnd_, FRAME_TIMER);
        if (imgui_ != nullptr) {
            SavedContext saved;
            wglMakeCurrent(dc_, context_);
            end_toolkit_context(imgui_, callbacks_, true);
        }
        if (context_ != nullptr) {
            if (wglGetCurrentContext() == context_) wglMakeCurrent(nullptr, nullptr);
            wglDeleteContext(context_);
            context_ = nullptr;
        }
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        if (IsWindow(hwnd_)) {
            ReleaseDC(hwnd_, dc_);
            DestroyWindow(hwnd_);
        }
        hwnd_ = nullptr;
    }

    WindowCallbacks callbacks_;
    HWND hwnd_ = nullptr;
    HWND parent_ = nullptr;
    HDC dc_ = nullptr;
    // The keyboard: what the last frame needed, whether we hold the focus,
    // and who had it before us.
    KeyboardNeed need_ = KeyboardNeed::Nothing;
    bool holding_focus_ = false;
    bool pressed_ = false;
    bool tracking_leave_ = false;  ///< Windows tells us when the pointer leaves
    HWND host_focus_ = nullptr;
    HGLRC context_ = nullptr;
    ImGuiContext* imgui_ = nullptr;
    WindowSize logical_{};
    float scale_ = 1.0f;
    float dpi_scale_ = 0.0f;  ///< the system's scale for the window when last seen
    UINT frame_period_ms_;
};

}  // namespace

void* GlWindow::gl_function(const char* name) {
    return reinterpret_cast<void*>(wglGetProcAddress(name));
}

float GlWindow::system_scale_of(std::uintptr_t window) {
    // GetDpiForWindow is Windows 10's (1607); older systems have one DPI for all.
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpi_for_window = reinterpret_cast<DpiForWindow>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    UINT dpi = 0;
    const auto hwnd = reinterpret_cast<HWND>(window);
    if (dpi_for_window != nullptr && hwnd != nullptr) dpi = dpi_for_window(hwnd);
    if (dpi == 0) {
        HDC screen = GetDC(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? static_cast<float>(dpi) / 96.0f : 0.0f;
}

std::unique_ptr<GlWindow> GlWindow::open(std::uintptr_t parent, WindowSize logical, float scale,
                                         std::uint32_t frame_period_ms, WindowCallbacks callbacks,
                                         std::string& error) {
    auto window = std::make_unique<Win32GlWindow>(frame_period_ms);
    if (!window->create(reinterpret_cast<HWND>(parent), logical, scale, std::move(callbacks),
                        error)) {
        return nullptr;
    }
    return window;
}

}  // namespace tarnwick::ui
