// The X11 window layer: a child window of the host's window with a GLX 3.2
// core context, or a legacy one where the driver has no 3.2. Xlib's default
// error handler would end the host's process, so our own calls run under a
// handler that only records errors, and the window stops touching X once its
// parent is gone.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <array>
#include <cstring>
#include <vector>

#include "imgui_impl_opengl3.h"
#include "key_map.h"
#include "tarnwick/ui/window/gl_window.h"

namespace tarnwick::ui {
namespace {

// ---- X error trapping --------------------------------------------------------------
int trapped_errors = 0;
Display* trapped_display = nullptr;
XErrorEvent first_error{};
int (*host_handler)(Display*, XErrorEvent*) = nullptr;

/// Counts our connection's errors; another connection's (the host's) go to
/// the handler that was there before.
int record_error(Display* display, XErrorEvent* event) {
    if (display != trapped_display && host_handler != nullptr) return host_handler(display, event);
    if (trapped_errors++ == 0) first_error = *event;
    return 0;
}

/// Installs the recording handler for its lifetime and restores the host's.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        trapped_errors = 0;
        trapped_display = display;
        previous_ = XSetErrorHandler(record_error);
        host_handler = previous_;
    }
    ~ErrorTrap() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
        host_handler = nullptr;
        trapped_display = nullptr;
    }
    /// "X error N on request M" for the first trapped error.
    static std::string describe() {
        return "X error " + std::to_string(first_error.error_code) + " on request " +
               std::to_string(first_error.request_code) + " for resource " +
               std::to_string(first_error.resourceid);
    }
    bool failed() {
        XSync(display_, False);
        return trapped_errors != 0;
    }
    /// Forgets the errors so far (an attempt that may fail and has a fallback).
    void forget() {
        XSync(display_, False);
        trapped_errors = 0;
    }

  private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

/// Keeps the host's current GL context and restores it afterwards.
class SavedContext {
  public:
    SavedContext()
        : display_(glXGetCurrentDisplay()),
          draw_(glXGetCurrentDrawable()),
          read_(glXGetCurrentReadDrawable()),
          context_(glXGetCurrentContext()) {}
    ~SavedContext() {
        if (display_ != nullptr && context_ != nullptr) {
            glXMakeContextCurrent(display_, draw_, read_, context_);
        }
    }

  private:
    Display* display_;
    GLXDrawable draw_;
    GLXDrawable read_;
    GLXContext context_;
};

using CreateContextAttribs = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

/// The toolkit's key for an X keysym (letters in either case).
int imgui_key_of(KeySym sym) {
    if (sym >= XK_a && sym <= XK_z) sym -= XK_a - XK_A;
    return imgui_key(sym);
}

class X11GlWindow final : public GlWindow {
  public:
    ~X11GlWindow() override { close(); }

    /// Opens our own X connection, a GLX framebuffer, the child window and an
    /// OpenGL 3.2 core context, then starts the toolkit in it.
    bool create(Window parent, WindowSize logical, float scale, WindowCallbacks callbacks,
                std::string& error) {
        callbacks_ = std::move(callbacks);
        scale_ = scale;
        logical_ = logical;
        parent_ = parent;
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr) return fail(error, "cannot open the X display");
        ErrorTrap trap(display_);
        GLXFBConfig config{};
        if (!choose_framebuffer(config, error) || !create_window(parent, config, error))
            return false;
        if (trap.failed()) {
            error = "cannot create the editor window (" + ErrorTrap::describe() + ", parent " +
                    std::to_string(parent) + ")";
            return false;
        }
        if (!create_gl_context(config, trap, error)) return false;
        XMapWindow(display_, window_);
        XSync(display_, False);
        if (!start_toolkit(error)) return false;
        return !trap.failed() || fail(error, "X error while opening the editor");
    }

    void tick() override {
        if (dead_) return;
        process_events();
        if (dead_ || paused()) return;
        if (callbacks_.before_frame) callbacks_.before_frame();
        if (dead_ || !frame_due(imgui_, callbacks_, need_ == KeyboardNeed::Text)) return;
        // Asked of the server only when a frame is due: an idle tick stays
        // free of round trips (mapping the window again exposes it).
        if (!seen(viewable())) return;
        {
            SavedContext saved;
            ErrorTrap trap(display_);
            glXMakeCurrent(display_, window_, context_);
            draw_frame(imgui_, callbacks_, logical_, scale_);
            end_of_tick(ImGui::GetIO());
            if (trap.failed()) dead_ = true;
            need_now_ =
                callbacks_.keyboard_need ? callbacks_.keyboard_need() : KeyboardNeed::Nothing;
        }
        follow_keyboard_need();
        // Last, from a copy: the window may be gone when it returns.
        if (!dead_ && callbacks_.after_frame) {
            const std::function<void()> after = callbacks_.after_frame;
            after();
        }
    }

    /// Mapped, and every ancestor too (asks the server: a few round trips).
    bool viewable() {
        XWindowAttributes a{};
        ErrorTrap trap(display_);
        const bool mapped = XGetWindowAttributes(display_, window_, &a) != 0;
        if (trap.failed()) dead_ = true;
        return mapped && a.map_state == IsViewable;
    }

    /// Holds the input focus while the editor needs keys and gives it back to
    /// the window that had it after. Taken when the need arises or on a press
    /// in the editor, never by itself later (the host may have moved it on),
    /// but for a field being typed into: a host that takes the focus right
    /// after the press (a GTK toplevel's focus window, as the window manager
    /// activates it) while the pointer stays in the editor gets it taken back,
    /// a few times at most. Keys held when the need ends are let go: their
    /// releases go to the host.
    void follow_keyboard_need() {
        if (dead_) return;
        const KeyboardNeed need = need_now_;
        Window current = 0;
        int revert = 0;
        {
            ErrorTrap trap(display_);
            XGetInputFocus(display_, &current, &revert);
            const bool taken_from_entry = need == KeyboardNeed::Text &&
                                          need_ == KeyboardNeed::Text && !holding_focus_ &&
                                          pointer_inside_ && retakes_left_ > 0;
            // A press that needs keys takes them whatever window holds the
            // focus now: the host may have taken it back unannounced (under
            // a grab, or through a focus window of its own).
            const bool take = need != KeyboardNeed::Nothing &&
                              (pressed_ || (need_ == KeyboardNeed::Nothing && !holding_focus_) ||
                               taken_from_entry);
            if (taken_from_entry) --retakes_left_;
            if (take) {
                if (current != window_) {
                    if (!taken_from_entry) host_focus_ = current;
                    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
                }
                holding_focus_ = true;
            } else if (need == KeyboardNeed::Nothing && holding_focus_) {
                if (current == window_)
                    XSetInputFocus(display_, host_focus_target(), RevertToParent, CurrentTime);
                holding_focus_ = false;
            }
            if (!trap.failed()) current = 0;
        }
        if (current != 0) {
            // The window that had the focus is gone: the host's window takes it.
            ErrorTrap trap(display_);
            XSetInputFocus(display_, parent_, RevertToParent, CurrentTime);
        }
        if (need == KeyboardNeed::Nothing && need_ != KeyboardNeed::Nothing) {
            ImGui::SetCurrentContext(imgui_);
            release_held_keys(ImGui::GetIO());
        }
        need_ = need;
        pressed_ = false;
    }

    /// Where keys the editor does not use go: the window that had the focus.
    Window host_focus_target() const {
        return host_focus_ != None && host_focus_ != PointerRoot ? host_focus_ : parent_;
    }

    /// Passes the keys the editor does not use on to the host (after our own
    /// events: a window that went away there is no fault of ours).
    void forward_keys() {
        if (to_forward_.empty()) return;
        {
            ErrorTrap trap(display_);
            const Window target = host_focus_target();
            for (XEvent& e : to_forward_) {
                e.xkey.window = target;
                e.xkey.send_event = True;
                XSendEvent(display_, target, True,
                           e.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
                forwarded_[forwarded_next_++ % forwarded_.size()] = {e.type, e.xkey.keycode,
                                                                     e.xkey.time, true};
            }
        }
        to_forward_.clear();
    }

    /// Whether `key` is one we passed on (the same press or release of the
    /// same key at the same time; hosts may add modifier bits of their own);
    /// each passed-on key comes back at most once.
    bool came_back(const XKeyEvent& key) {
        if (key.send_event == False) return false;  // from the X server: a new key
        for (ForwardedKey& f : forwarded_) {
            if (f.live && f.type == key.type && f.keycode == key.keycode && f.time == key.time) {
                f.live = false;
                return true;
            }
        }
        return false;
    }

    void process_events() override {
        if (dead_) return;
        {
            ErrorTrap trap(display_);
            ImGui::SetCurrentContext(imgui_);
            ImGuiIO& io = ImGui::GetIO();
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                handle(event, io);
                if (event.type == Expose || event.type == ConfigureNotify) {
                    contents_lost();
                } else {
                    input_arrived();
                }
            }
            if (trap.failed()) dead_ = true;  // the parent went away under us
        }
        if (!dead_) forward_keys();
    }

    void resize(WindowSize logical) override {
        if (dead_) return;
        ErrorTrap trap(display_);
        logical_ = logical;
        contents_lost();
        const WindowSize px = to_pixels(logical_, scale_);
        XResizeWindow(display_, window_, px.width, px.height);
        if (trap.failed()) dead_ = true;
    }

    void set_scale(float scale) override {
        if (dead_ || scale == scale_) return;
        {
            SavedContext saved;
            ErrorTrap trap(display_);
            glXMakeCurrent(display_, window_, context_);
            end_toolkit_context(imgui_, callbacks_, true);
            scale_ = scale;
            if (!start_toolkit_context(imgui_, callbacks_) || trap.failed()) dead_ = true;
        }
        resize(logical_);
    }

    void present(bool swap, const std::vector<PixelRect>& parts) override {
        if (swap || copy_sub_buffer_ == nullptr) {
            glXSwapBuffers(display_, window_);
            return;
        }
        // GLX counts rows from the bottom.
        const int height = static_cast<int>(to_pixels(logical_, scale_).height);
        for (const PixelRect& p : parts)
            copy_sub_buffer_(display_, window_, p.x0, height - p.y1, p.x1 - p.x0, p.y1 - p.y0);
    }

    int event_fd() const override { return display_ != nullptr ? ConnectionNumber(display_) : -1; }
    std::uintptr_t native_handle() const override { return static_cast<std::uintptr_t>(window_); }

  private:
    static bool fail(std::string& error, const char* message) {
        error = message;
        return false;
    }

    bool choose_framebuffer(GLXFBConfig& config, std::string& error) {
        const int attributes[] = {GLX_X_RENDERABLE,
                                  True,
                                  GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  GLX_DEPTH_SIZE,
                                  24,
                                  GLX_STENCIL_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display_, DefaultScreen(display_), attributes, &count);
        if (configs == nullptr || count == 0) return fail(error, "no suitable GLX framebuffer");
        config = configs[0];
        XFree(configs);
        return true;
    }

    bool create_window(Window parent, GLXFBConfig config, std::string& error) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(display_, config);
        if (visual == nullptr) return fail(error, "no X visual for the GLX framebuffer");
        // The visual's depth may differ from the parent's (30-bit and 16-bit
        // screens, ARGB parents): a window of another depth needs a colormap
        // and a border of its own, or X refuses it (BadMatch).
        XSetWindowAttributes attributes{};
        attributes.colormap = XCreateColormap(display_, parent, visual->visual, AllocNone);
        attributes.border_pixel = 0;
        attributes.background_pixmap = None;
        colormap_ = attributes.colormap;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                                PointerMotionMask | KeyPressMask | KeyReleaseMask |
                                StructureNotifyMask | LeaveWindowMask | FocusChangeMask;
        const WindowSize px = to_pixels(logical_, scale_);
        window_ = XCreateWindow(
            display_, parent, 0, 0, px.width, px.height, 0, visual->depth, InputOutput,
            visual->visual, CWColormap | CWEventMask | CWBorderPixel | CWBackPixmap, &attributes);
        XFree(visual);
        return window_ != 0 || fail(error, "cannot create the editor window");
    }

    /// An OpenGL 3.2 core context, or else a legacy one (Mesa's and older
    /// drivers' 2.1 or 3.0 compatibility, remote and virtual machines).
    bool create_gl_context(GLXFBConfig config, ErrorTrap& trap, std::string& error) {
        const auto create_context = reinterpret_cast<CreateContextAttribs>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        if (create_context != nullptr) {
            const int attributes[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                                      3,
                                      GLX_CONTEXT_MINOR_VERSION_ARB,
                                      2,
                                      GLX_CONTEXT_PROFILE_MASK_ARB,
                                      GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                                      None};
            context_ = create_context(display_, config, nullptr, True, attributes);
            if (trap.failed() && context_ != nullptr) {
                glXDestroyContext(display_, context_);
                context_ = nullptr;
            }
            trap.forget();  // a driver without 3.2 answers with an X error
        }
        if (context_ != nullptr) {
            renderer_ = GlRenderer::Core32;
            return true;
        }
        context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True);
        if (trap.failed() || context_ == nullptr)
            return fail(error, "cannot create an OpenGL context");
        renderer_ = GlRenderer::FixedFunction;
        return true;
    }

    /// With our context current (the host's is restored after): what the
    /// driver gave us, no vsync (the host's timer paces frames), the toolkit.
    bool start_toolkit(std::string& error) {
        SavedContext saved;
        glXMakeCurrent(display_, window_, context_);
        driver_ = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) +
                  " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        using SwapInterval = void (*)(Display*, GLXDrawable, int);
        if (auto swap = reinterpret_cast<SwapInterval>(
                glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
            swap(display_, window_, 0);
        }
        choose_presentation();
        return start_toolkit_context(imgui_, callbacks_) ||
               fail(error, "the OpenGL renderer failed to start");
    }

    /// Mesa's software renderers fill every pixel on the CPU: there the back
    /// buffer keeps the last frame and only the parts that changed are drawn
    /// and copied to the window (GLX_MESA_copy_sub_buffer), instead of a
    /// whole frame (or a whole copy of a frame store) each time.
    void choose_presentation() {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const bool software = renderer != nullptr && (std::strncmp(renderer, "llvmpipe", 8) == 0 ||
                                                      std::strncmp(renderer, "softpipe", 8) == 0);
        const char* extensions = glXQueryExtensionsString(display_, DefaultScreen(display_));
        if (!software || extensions == nullptr ||
            std::strstr(extensions, "GLX_MESA_copy_sub_buffer") == nullptr)
            return;
        copy_sub_buffer_ = reinterpret_cast<CopySubBuffer>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
        keeps_back_buffer_ = copy_sub_buffer_ != nullptr;
    }

    void handle(const XEvent& e, ImGuiIO& io) {
        switch (e.type) {
            case MotionNotify:
                pointer_inside_ = true;
                pointer_moved(io, ImVec2(static_cast<float>(e.xmotion.x) / scale_,
                                         static_cast<float>(e.xmotion.y) / scale_));
                modifiers(e.xmotion.state, io);
                break;
            case LeaveNotify:
                // Gone unless a button is held (a drag goes on outside); the
                // event's own state tells, the toolkit may still hold a
                // release back for its next frame.
                if ((e.xcrossing.state & (Button1Mask | Button2Mask | Button3Mask)) == 0)
                    pointer_moved(io, ImVec2(-FLT_MAX, -FLT_MAX));
                // A window manager's grab for a click is no leaving.
                if (e.xcrossing.mode == NotifyNormal) pointer_inside_ = false;
                break;
            case ButtonPress:
            case ButtonRelease:
                handle_button(e.xbutton, e.type == ButtonPress, io);
                break;
            case KeyPress:
            case KeyRelease:
                handle_key(e, io);
                break;
            case FocusOut:
                // The host (or the window manager) moved the focus on; the
                // pointer's and our children's notices are not that.
                if (e.xfocus.window == window_ && e.xfocus.mode == NotifyNormal &&
                    e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyInferior) {
                    holding_focus_ = false;
                    // Keys down now come up where the focus went.
                    release_held_keys(io);
                }
                break;
            case DestroyNotify:
                dead_ = true;
                break;
            default:
                break;
        }
    }

    /// A button (or the wheel) into the toolkit.
    void handle_button(const XButtonEvent& e, bool down, ImGuiIO& io) {
        pointer_moved(io,
                      ImVec2(static_cast<float>(e.x) / scale_, static_cast<float>(e.y) / scale_));
        modifiers(e.state, io);
        if (e.button >= 4 && e.button <= 7) {
            if (down) {
                if (e.button == 4) io.MouseWheel += 1.0f;
                if (e.button == 5) io.MouseWheel -= 1.0f;
            }
            return;
        }
        const int b = e.button == 1 ? 0 : e.button == 3 ? 1 : 2;
        if (down) {
            button_pressed(io, b);
            pressed_ = true;
            pointer_inside_ = true;
            retakes_left_ = MAX_RETAKES;
        } else {
            button_released(io, b);
        }
    }

    /// A key to the toolkit while the editor needs it, else kept to pass on
    /// to the window that had the focus.
    void handle_key(const XEvent& e, ImGuiIO& io) {
        XKeyEvent key = e.xkey;
        modifiers(key.state, io);
        char text[32] = {};
        KeySym sym = 0;
        const int n = XLookupString(&key, text, sizeof text - 1, &sym, nullptr);
        const int k = imgui_key_of(sym);
        const bool modifier =
            sym == XK_Shift_L || sym == XK_Shift_R || sym == XK_Control_L || sym == XK_Control_R;
        if (!editor_uses_key(need_, k, modifier)) {
            // A key we passed on that the host hands back to us (GTK gives a
            // key to its focused child, our window) ends here: passing it on
            // again would loop for ever.
            if (!came_back(key)) to_forward_.push_back(e);
            return;
        }
        const bool down = e.type == KeyPress;
        if (down && e.xkey.send_event == False) retakes_left_ = 0;  // the user types here
        key_changed(io, k, down);
        if (sym == XK_Shift_L || sym == XK_Shift_R) io.KeyShift = down;
        if (sym == XK_Control_L || sym == XK_Control_R) io.KeyCtrl = down;
        if (down && n > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) {
            io.AddInputCharactersUTF8(text);
        }
    }

    static void modifiers(unsigned state, ImGuiIO& io) {
        io.KeyShift = (state & ShiftMask) != 0;
        io.KeyCtrl = (state & ControlMask) != 0;
        io.KeyAlt = (state & Mod1Mask) != 0;
    }

    void close() {
        if (display_ == nullptr) return;
        {
            // The host may already have destroyed our parent (and so our window).
            ErrorTrap trap(display_);
            if (imgui_ != nullptr) {
                SavedContext saved;
                if (!dead_) glXMakeCurrent(display_, window_, context_);
                end_toolkit_context(imgui_, callbacks_, !dead_);
            }
            if (context_ != nullptr) {
                if (glXGetCurrentContext() == context_) glXMakeCurrent(display_, None, nullptr);
                glXDestroyContext(display_, context_);
                context_ = nullptr;
            }
            if (window_ != 0 && !dead_) XDestroyWindow(display_, window_);
            if (colormap_ != 0) XFreeColormap(display_, colormap_);
        }
        XCloseDisplay(display_);
        display_ = nullptr;
    }

    WindowCallbacks callbacks_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Window parent_ = 0;
    Colormap colormap_ = 0;
    // The keyboard: what the last frame needed, what the one before needed,
    // whether we hold the focus, and who had it before us.
    KeyboardNeed need_now_ = KeyboardNeed::Nothing;
    KeyboardNeed need_ = KeyboardNeed::Nothing;
    bool holding_focus_ = false;
    bool pressed_ = false;
    // Whether the pointer is in the window (since a press or motion, until it
    // left), and how often a field may still take the focus back.
    bool pointer_inside_ = false;
    static constexpr int MAX_RETAKES = 3;
    int retakes_left_ = 0;
    Window host_focus_ = None;
    std::vector<XEvent> to_forward_;
    // The keys passed on lately, to know them when a host hands them back.
    struct ForwardedKey {
        int type = 0;
        unsigned keycode = 0;
        Time time = 0;
        bool live = false;
    };
    std::array<ForwardedKey, 16> forwarded_{};
    std::size_t forwarded_next_ = 0;
    GLXContext context_ = nullptr;
    using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
    CopySubBuffer copy_sub_buffer_ = nullptr;  ///< set where the back buffer keeps the frame
    ImGuiContext* imgui_ = nullptr;
    WindowSize logical_{};
    float scale_ = 1.0f;
    bool dead_ = false;
};

}  // namespace

float GlWindow::system_scale_of(std::uintptr_t) {
    return 0.0f;
}

void* GlWindow::gl_function(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

std::unique_ptr<GlWindow> GlWindow::open(std::uintptr_t parent, WindowSize logical, float scale,
                                         std::uint32_t /*frame_period_ms: the host's timer*/,
                                         WindowCallbacks callbacks, std::string& error) {
    auto window = std::make_unique<X11GlWindow>();
    if (!window->create(static_cast<Window>(parent), logical, scale, std::move(callbacks), error)) {
        return nullptr;
    }
    return window;
}

}  // namespace tarnwick::ui
