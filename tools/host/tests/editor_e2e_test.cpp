// The real editor of the built plug-in, opened under Xvfb: a screenshot through
// ostrel-host proves it drew, and the listen mode reaches the audio only while
// the editor shows.

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <thread>

#include "e2e_support.h"
#include "ostrel/ui/editor_layout.h"

// Xlib last: its macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "editor_cost.h"
#include "swap_counter.h"

namespace ostrel::e2e {
namespace {

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    std::array<int, 3> at(int x, int y) const {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

struct Point {
    int x, y;
};

/// Where a named control's centre lies in the editor at its opening size.
Point centre_of(const char* control) {
    static const auto layout = ostrel::ui::editor_layout();
    const ostrel::ui::ControlRect& r = layout.at(control);
    return {static_cast<int>(std::lround(r.centre_x())),
            static_cast<int>(std::lround(r.centre_y()))};
}

Image screenshot(const std::string& name, double scale) {
    const std::string png = std::string(OSTREL_ARTEFACT_DIR) + "/" + name;
    const std::string command = shell_word(OSTREL_HOST_PATH) + " gui " +
                                shell_word(OSTREL_CLAP_PATH) + " --frames 20 --play --scale " +
                                std::to_string(scale) + " --screenshot " + shell_word(png) +
                                " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(png.c_str(), &image.width, &image.height, &channels, 3);
    if (data != nullptr) {
        image.rgb.assign(data, data + static_cast<std::size_t>(image.width) * image.height * 3);
        stbi_image_free(data);
    }
    return image;
}

bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    }
    return true;
}

TEST(EditorOnScreen, TheRealEditorDraws) {
    for (double scale : {1.0, 1.5}) {
        const Image img = screenshot(scale == 1.0 ? "editor-1.0.png" : "editor-1.5.png", scale);
        ASSERT_EQ(img.width, static_cast<int>(std::lround(980 * scale)));
        ASSERT_EQ(img.height, static_cast<int>(std::lround(640 * scale)));
        const auto px = [&](double x, double y) {
            return img.at(static_cast<int>(x * scale), static_cast<int>(y * scale));
        };
        EXPECT_TRUE(near(px(500, 0.5), {0x14, 0x15, 0x18}, 3)) << "background top";
        EXPECT_TRUE(near(px(300, 639.5), {0x0E, 0x0F, 0x11}, 3)) << "background bottom";
        EXPECT_TRUE(near(px(2, 15), {0xFF, 0x01, 0x60}, 4)) << "accent bar";
        EXPECT_TRUE(near(px(0.3, 100), {0x2C, 0x2F, 0x35}, 14)) << "panel outline";
        // The Ceiling knob (near its maximum) shows its accent arc.
        const ostrel::ui::ControlRect knob = ostrel::ui::editor_layout().at("Ceiling");
        int accent = 0;
        for (double y = knob.y0; y < knob.y1; y += 1.0 / scale) {
            for (double x = knob.x0; x < knob.x1; x += 1.0 / scale)
                accent += near(px(x, y), {0xFF, 0x01, 0x60}, 40);
        }
        EXPECT_GT(accent, 40) << "knob arc";
        // Panel frames and the separator lie on whole pixels: at scale 1 each
        // horizontal edge is one row of exactly the outline colour (a blurred
        // edge is two rows of blends).
        if (scale == 1.0) {
            int crisp_rows = 0;
            for (int y = 40; y < img.height; ++y)
                crisp_rows += near(img.at(200, y), {0x2C, 0x2F, 0x35}, 1);
            EXPECT_GE(crisp_rows, 5) << "status and knob panel edges, separator";
        }
    }
}

/// Drives the plug-in's editor in-process: our own parent window, its timer.
class OpenEditor {
  public:
    /// Opens the editor and runs `first_frames` frames.
    /// With `argb`, the parent is a 32-bit window with an alpha channel, as
    /// composited hosts make them.
    explicit OpenEditor(tarnwick::host::HostedPlugin& p, int first_frames = 3, bool argb = false,
                        double scale = 1.0)
        : p_(p), scale_(scale) {
        const unsigned width = static_cast<unsigned>(std::lround(980 * scale));
        const unsigned height = static_cast<unsigned>(std::lround(640 * scale));
        // A freshly started Xvfb may take a moment to accept connections.
        for (int attempt = 0; attempt < 50 && display_ == nullptr; ++attempt) {
            display_ = XOpenDisplay(nullptr);
            if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (display_ == nullptr) {
            ADD_FAILURE() << "cannot open the X display";
            std::abort();
        }
        XVisualInfo argb_visual{};
        if (argb &&
            XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &argb_visual) != 0) {
            XSetWindowAttributes a{};
            a.colormap = XCreateColormap(display_, DefaultRootWindow(display_), argb_visual.visual,
                                         AllocNone);
            a.border_pixel = 0;
            a.background_pixel = 0;
            parent_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0,
                                    32, InputOutput, argb_visual.visual,
                                    CWColormap | CWBorderPixel | CWBackPixel, &a);
        } else {
            if (argb) ADD_FAILURE() << "this X server has no 32-bit TrueColor visual";
            parent_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width,
                                          height, 0, 0, 0);
        }
        XSelectInput(display_, parent_, KeyPressMask | KeyReleaseMask);
        XMapWindow(display_, parent_);
        XSync(display_, False);
        gui_ = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        EXPECT_TRUE(gui_->create(p.plugin(), CLAP_WINDOW_API_X11, false));
        if (scale != 1.0) EXPECT_TRUE(gui_->set_scale(p.plugin(), scale));
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent_;
        EXPECT_TRUE(gui_->set_parent(p.plugin(), &w));
        frames(first_frames);
    }
    ~OpenEditor() {
        close();
        if (parent_ != 0) XDestroyWindow(display_, parent_);
        XCloseDisplay(display_);
    }
    void frames(int n) {
        const auto* timer = p_.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
        for (int i = 0; i < n; ++i) {
            for (const auto& t : std::vector(p_.timers))
                timer->on_timer(p_.plugin(), t.id);
        }
    }
    /// A click on a named control (ostrel::ui::editor_layout).
    void click(const char* control) {
        const Point at = centre_of(control);
        send(ButtonPress, at.x, at.y);
        send(ButtonRelease, at.x, at.y);
    }
    /// Press on a named control, move by dy in 10-point steps, release.
    void drag(const char* control, int dy) {
        const auto [x, y] = centre_of(control);
        send(ButtonPress, x, y);
        const int step = dy < 0 ? -10 : 10;
        for (int moved = step; std::abs(moved) <= std::abs(dy); moved += step) {
            send(MotionNotify, x, y + moved);
        }
        send(ButtonRelease, x, y + dy);
    }
    /// Wheel notches over a named control: buttons 4 (up) and 5 (down), as X
    /// reports a wheel.
    void wheel(const char* control, int notches) {
        const auto [x, y] = centre_of(control);
        for (int n = 0; n < std::abs(notches); ++n) {
            send(ButtonPress, x, y, notches > 0 ? Button4 : Button5);
            send(ButtonRelease, x, y, notches > 0 ? Button4 : Button5);
        }
    }
    /// The resize corner dragged by (dx, dy) points.
    void drag_corner(int dx, int dy) {
        const auto [x, y] = centre_of("resize corner");
        send(ButtonPress, x, y);
        send(MotionNotify, x + dx, y + dy);
        send(ButtonRelease, x + dx, y + dy);
    }
    /// An event at logical (x, y) in the editor's own window.
    void send(int type, int x, int y, unsigned button = Button1) {
        const Window editor = editor_window();
        ASSERT_NE(editor, 0u);
        x = static_cast<int>(std::lround(x * scale_));
        y = static_cast<int>(std::lround(y * scale_));
        XEvent e{};
        if (type == MotionNotify) {
            e.xmotion.type = type;
            e.xmotion.display = display_;
            e.xmotion.window = editor;
            e.xmotion.x = x;
            e.xmotion.y = y;
            e.xmotion.state = Button1Mask;
            e.xmotion.same_screen = True;
        } else {
            e.xbutton.type = type;
            e.xbutton.display = display_;
            e.xbutton.window = editor;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.button = button;
            e.xbutton.same_screen = True;
        }
        XSendEvent(display_, editor, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   &e);
        XSync(display_, False);
        frames(2);
    }
    Window parent() const { return parent_; }
    Display* display() const { return display_; }
    /// The pixels the editor shows now (its parent's, children included).
    std::vector<unsigned long> picture() {
        XSync(display_, False);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, parent_, &a);
        XImage* image = XGetImage(display_, parent_, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        std::vector<unsigned long> pixels;
        if (image == nullptr) return pixels;
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x)
                pixels.push_back(XGetPixel(image, x, y));
        }
        XDestroyImage(image);
        return pixels;
    }
    Window focus() const {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(display_, &w, &revert);
        return w;
    }
    void focus_host() {
        XSetInputFocus(display_, parent_, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    /// Presses and releases a key where X would send it (the focus window);
    /// true when the host's window received the press.
    bool host_gets_key(KeySym sym) {
        press_key(sym);
        frames(2);
        XSync(display_, False);
        bool got = false;
        XEvent e;
        while (XCheckTypedWindowEvent(display_, parent_, KeyPress, &e))
            got = got || e.xkey.keycode == XKeysymToKeycode(display_, sym);
        while (XCheckTypedWindowEvent(display_, parent_, KeyRelease, &e)) {
        }
        return got;
    }
    /// Presses and releases a key at the focus window, each at a time of its
    /// own as the X server stamps them.
    void press_key(KeySym sym) {
        key_event(sym, KeyPress);
        key_event(sym, KeyRelease);
    }
    /// One key event at the focus window (of the moment).
    void key_event(KeySym sym, int type) {
        const Window target = focus();
        {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display_;
            e.xkey.window = target;
            e.xkey.root = DefaultRootWindow(display_);
            e.xkey.keycode = XKeysymToKeycode(display_, sym);
            e.xkey.time = ++key_time_;
            e.xkey.same_screen = True;
            XSendEvent(display_, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &e);
        }
        XSync(display_, False);
    }
    /// The pointer goes from the editor to another window of the host.
    void pointer_leaves() {
        XEvent e{};
        e.xcrossing.type = LeaveNotify;
        e.xcrossing.display = display_;
        e.xcrossing.window = editor_window();
        e.xcrossing.mode = NotifyNormal;
        e.xcrossing.detail = NotifyNonlinear;
        XSendEvent(display_, e.xcrossing.window, True, LeaveWindowMask, &e);
        XSync(display_, False);
        frames(1);
    }
    /// The editor's own window inside the parent (the one that shows: a
    /// host's own input-only windows beside it do not count).
    Window editor_window() {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, parent_, &root, &parent, &children, &count);
        Window editor = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) != 0 && a.c_class == InputOutput)
                editor = editor == 0 ? children[i] : ~Window{0};
        }
        if (children != nullptr) XFree(children);
        return editor == ~Window{0} ? 0 : editor;
    }
    void close() {
        if (open_) gui_->destroy(p_.plugin());
        open_ = false;
    }
    /// A fresh editor in the same parent (the plug-in keeps what it shows).
    void reopen() {
        close();
        EXPECT_TRUE(gui_->create(p_.plugin(), CLAP_WINDOW_API_X11, false));
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent_;
        EXPECT_TRUE(gui_->set_parent(p_.plugin(), &w));
        open_ = true;
        frames(3);
    }
    /// Another window over the editor and away again: the editor's window is
    /// exposed (what it showed there is gone).
    void cover_and_uncover() {
        const Window cover =
            XCreateSimpleWindow(display_, parent_, 100, 80, 700, 450, 0, 0, 0xff8000);
        XMapRaised(display_, cover);
        XSync(display_, False);
        frames(1);
        XDestroyWindow(display_, cover);
        XSync(display_, False);
        frames(2);
    }
    /// A click on a named control, the pointer gone from the window before
    /// the editor's next frame (a quick hand).
    void click_and_leave(const char* control) {
        const Point at = centre_of(control);
        const Window editor = editor_window();
        for (int type : {ButtonPress, ButtonRelease, LeaveNotify}) {
            XEvent e{};
            e.xany.type = type;
            e.xany.display = display_;
            e.xany.window = editor;
            if (type == LeaveNotify) {
                e.xcrossing.mode = NotifyNormal;
                e.xcrossing.detail = NotifyNonlinear;
                e.xcrossing.state = 0;  // no button held
            } else {
                e.xbutton.x = static_cast<int>(std::lround(at.x * scale_));
                e.xbutton.y = static_cast<int>(std::lround(at.y * scale_));
                e.xbutton.button = Button1;
                e.xbutton.same_screen = True;
            }
            XSendEvent(display_, editor, True,
                       ButtonPressMask | ButtonReleaseMask | LeaveWindowMask, &e);
        }
        XSync(display_, False);
        frames(3);
    }
    /// The pointer leaves the editor's window.
    void leave() {
        XEvent e{};
        e.xcrossing.type = LeaveNotify;
        e.xcrossing.display = display_;
        e.xcrossing.window = editor_window();
        XSendEvent(display_, e.xcrossing.window, True, LeaveWindowMask, &e);
        XSync(display_, False);
        frames(2);
    }
    /// The host leaves the editor to the plug-in's destroy.
    void forget() { open_ = false; }
    void destroy_parent() {
        XDestroyWindow(display_, parent_);
        XSync(display_, False);
        parent_ = 0;
    }

    /// Resize requests granted, as a host does: its window takes the size.
    void host_grants_resizes() {
        p_.on_request_resize = [this](std::uint32_t w, std::uint32_t h) {
            XResizeWindow(display_, parent_, w, h);
            XSync(display_, False);
            return true;
        };
    }

  private:
    tarnwick::host::HostedPlugin& p_;
    double scale_ = 1.0;
    Display* display_ = nullptr;
    Window parent_ = 0;
    const clap_plugin_gui_t* gui_ = nullptr;
    bool open_ = true;
    Time key_time_ = 1000;
};

/// Peak of the output for a quiet 50 Hz tone: the normal output passes it,
/// DELTA leaves almost nothing. The first frames still carry the oversampler's
/// memory of the previous mode, so only the block's second half counts.
float block_peak(tarnwick::host::HostedPlugin& p) {
    Channels in(2, std::vector<float>(4800)), out = in;
    for (std::size_t n = 0; n < 4800; ++n) {
        in[0][n] = in[1][n] = static_cast<float>(
            0.3 * std::sin(2.0 * std::numbers::pi * 50.0 * static_cast<double>(n) / 48000.0));
    }
    p.process(in, out, 4800);
    float peak = 0.0f;
    for (std::size_t n = 2400; n < 4800; ++n)
        peak = std::max(peak, std::fabs(out[0][n]));
    return peak;
}

TEST(EditorOnScreen, DrawsOnlyWhenWhatItShowsChanges) {
    auto p = make_plugin();
    ASSERT_TRUE(p->activate(48000.0, 1, 720));
    ASSERT_TRUE(p->start_processing());
    OpenEditor editor(*p);
    tarnwick::host::EditorCost cost(editor.display(), editor.parent());
    // Ticks of the host's timer, each after a 15 ms block; the frames shown.
    const auto frames_in = [&](int ticks, float level) {
        const std::uint64_t before = cost.frames();
        for (int t = 0; t < ticks; ++t) {
            Channels in(2, std::vector<float>(720)), out = in;
            for (std::size_t n = 0; n < 720; ++n)
                in[0][n] = in[1][n] = level * static_cast<float>((n / 40) % 2) - level / 2.0f;
            p->process(in, out, 720);
            cost.tick([&] { editor.frames(1); });
        }
        return cost.frames() - before;
    };
    frames_in(20, 0.0f);  // a stopped transport: the scope runs empty
    EXPECT_EQ(frames_in(40, 0.0f), 0u) << "stopped transport";
    // Playing: one frame per meter record (30 per second: 18 in 0.6 s) at most.
    const std::uint64_t playing = frames_in(40, 0.5f);
    EXPECT_GE(playing, 10u);
    EXPECT_LE(playing, 19u);
    frames_in(100, 0.0f);  // the meters fall for about a second
    EXPECT_EQ(frames_in(40, 0.0f), 0u) << "stopped again";
    set_param(*p, "Drive", 0.5);  // the host moves a knob
    EXPECT_GE(frames_in(5, 0.0f), 1u);
    EXPECT_EQ(frames_in(20, 0.0f), 0u);
    editor.click("DELTA");  // input draws until the picture settles
    frames_in(5, 0.0f);
    EXPECT_EQ(frames_in(20, 0.0f), 0u);
}

TEST(EditorOnScreen, MetersComeToRestWhenTheHostStopsSendingAudio) {
    // A 50 Hz tone at 0.9: loud meters and the warning that the sub alone
    // reaches the ceiling.
    const auto play = [](tarnwick::host::HostedPlugin& p, OpenEditor& editor, int blocks,
                         float level) {
        for (int b = 0; b < blocks; ++b) {
            Channels in(2, std::vector<float>(720)), out = in;
            for (std::size_t n = 0; n < 720; ++n)
                in[0][n] = in[1][n] =
                    level *
                    static_cast<float>(std::sin(2.0 * std::numbers::pi * 50.0 *
                                                static_cast<double>(b * 720 + n) / 48000.0));
            p.process(in, out, 720);
            editor.frames(1);
        }
    };
    // What processed silence shows once the meters have fallen.
    std::vector<unsigned long> silent, loud;
    {
        auto p = running_at(48000.0);
        OpenEditor editor(*p);
        play(*p, editor, 40, 0.9f);
        loud = editor.picture();
        play(*p, editor, 140, 0.0f);
        silent = editor.picture();
    }
    ASSERT_FALSE(silent.empty());
    ASSERT_TRUE(loud != silent);
    // Ticks of the host's timer in real time, with no audio.
    const auto wait = [](OpenEditor& editor, int ms) {
        for (int t = 0; t < ms / 15; ++t) {
            editor.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    };
    enum class Stop { StopProcessing, Deactivate, NoMoreBlocks };
    for (Stop stop : {Stop::StopProcessing, Stop::Deactivate, Stop::NoMoreBlocks}) {
        auto p = running_at(48000.0);
        auto editor = std::make_unique<OpenEditor>(*p);
        play(*p, *editor, 40, 0.9f);
        EXPECT_TRUE(editor->picture() == loud) << static_cast<int>(stop);
        if (stop != Stop::NoMoreBlocks) p->stop_processing();
        if (stop == Stop::Deactivate) p->deactivate();
        wait(*editor, 1000);
        EXPECT_TRUE(editor->picture() == silent)
            << "still loud after a second, " << static_cast<int>(stop);
        // An editor opened later shows the meters at rest too.
        editor.reset();
        editor = std::make_unique<OpenEditor>(*p);
        EXPECT_TRUE(editor->picture() == silent) << "a later editor, " << static_cast<int>(stop);
        // Audio again: the meters follow it.
        if (stop == Stop::Deactivate) ASSERT_TRUE(p->activate(48000.0, 1, 4096));
        if (stop != Stop::NoMoreBlocks) ASSERT_TRUE(p->start_processing());
        play(*p, *editor, 40, 0.9f);
        EXPECT_TRUE(editor->picture() != silent) << static_cast<int>(stop);
    }
}

TEST(EditorOnScreen, OpensInAnyParentOnThisScreen) {
    // Run on 24-, 30- and 16-bit screens (see the build): the editor's GL
    // visual rarely has the parent's depth.
    for (bool argb : {false, true}) {
        auto p = make_plugin();
        {
            OpenEditor editor(*p, 3, argb);
            editor.click("DELTA");
        }
        for (const std::string& line : p->log)
            EXPECT_EQ(line.find("could not open"), std::string::npos) << line;
        EXPECT_TRUE(p->violations.empty());
    }
}

TEST(EditorOnScreen, ListenModeOnlyWhileTheEditorShows) {
    auto p = make_plugin();
    ASSERT_TRUE(p->activate(48000.0, 1, 4800));
    ASSERT_TRUE(p->start_processing());
    block_peak(*p);
    EXPECT_GT(block_peak(*p), 0.2f);
    {
        OpenEditor editor(*p);
        editor.click("DELTA");  // DELTA
        EXPECT_LT(block_peak(*p), 0.01f);
        editor.close();
        EXPECT_GT(block_peak(*p), 0.2f);  // back to normal at the next block
    }
    {
        OpenEditor again(*p);  // reopening starts at OSTREL
        EXPECT_GT(block_peak(*p), 0.2f);
        again.click("DELTA");  // DELTA again
        EXPECT_LT(block_peak(*p), 0.01f);
    }
    {
        // Blocks between the window showing and its first frame play normal.
        OpenEditor before_first_frame(*p, 0);
        EXPECT_GT(block_peak(*p), 0.2f);
    }
    EXPECT_TRUE(p->violations.empty());
}

TEST(EditorOnScreen, AnOfflineBounceIgnoresTheListenSelector) {
    auto p = make_plugin();
    const auto* render = p->extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
    ASSERT_NE(render, nullptr);
    ASSERT_TRUE(p->activate(48000.0, 1, 4800));
    ASSERT_TRUE(p->start_processing());
    OpenEditor editor(*p);
    editor.click("DELTA");  // DELTA
    EXPECT_LT(block_peak(*p), 0.01f);
    ASSERT_TRUE(render->set(p->plugin(), CLAP_RENDER_OFFLINE));
    block_peak(*p);
    EXPECT_GT(block_peak(*p), 0.2f);  // the bounce holds the normal output
    ASSERT_TRUE(render->set(p->plugin(), CLAP_RENDER_REALTIME));
    block_peak(*p);
    EXPECT_LT(block_peak(*p), 0.01f);  // monitoring again
}

TEST(EditorOnScreen, AHiddenEditorPlaysNormalAndShowsAgain) {
    auto p = make_plugin();
    ASSERT_TRUE(p->activate(48000.0, 1, 4800));
    ASSERT_TRUE(p->start_processing());
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    OpenEditor editor(*p);
    editor.click("DELTA");  // DELTA
    EXPECT_LT(block_peak(*p), 0.01f);
    EXPECT_TRUE(gui->hide(p->plugin()));
    block_peak(*p);
    EXPECT_GT(block_peak(*p), 0.2f);
    editor.frames(5);
    EXPECT_TRUE(gui->show(p->plugin()));
    editor.frames(2);
    block_peak(*p);
    EXPECT_GT(block_peak(*p), 0.2f);  // shown again at OSTREL
    editor.click("DELTA");            // and DELTA works again
    block_peak(*p);
    EXPECT_LT(block_peak(*p), 0.01f);
    EXPECT_TRUE(p->violations.empty());
}

TEST(EditorOnScreen, ShowsItsPictureAfterTheHostHidesAndUnmapsIt) {
    // A host that unmaps its window, hides the editor, flushes a value while
    // it is hidden, shows it and maps the window again.
    auto p = running_at(48000.0);
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    OpenEditor editor(*p, 5);
    const std::vector<unsigned long> before = editor.picture();
    ASSERT_FALSE(before.empty());
    XUnmapWindow(editor.display(), editor.parent());
    XSync(editor.display(), False);
    editor.frames(2);
    EXPECT_TRUE(gui->hide(p->plugin()));
    editor.frames(2);
    set_param(*p, "Drive", 0.5);
    editor.frames(2);
    EXPECT_TRUE(gui->show(p->plugin()));
    XMapWindow(editor.display(), editor.parent());
    XSync(editor.display(), False);
    editor.frames(10);
    const std::vector<unsigned long> after = editor.picture();
    // Not black: the background and the panels are there, and Drive moved.
    std::size_t dark = 0;
    for (unsigned long pixel : after)
        dark += (pixel & 0xffffff) == 0 ? 1 : 0;
    EXPECT_LT(dark, after.size() / 10) << "the editor stayed black";
    EXPECT_TRUE(after != before) << "the Drive change is not shown";
}

TEST(EditorOnScreen, AnEditorNobodyCanSeeDrawsNothing) {
    // A host hides its window (the editor's parent) without telling the
    // plug-in, as Ardour does when its plug-in window is closed.
    auto p = running_at(48000.0);
    OpenEditor editor(*p, 5);
    const auto play = [&](int ticks) {
        const std::uint64_t before = presents();
        for (int t = 0; t < ticks; ++t) {
            Channels in(2, std::vector<float>(720)), out = in;
            for (std::size_t n = 0; n < 720; ++n)
                in[0][n] = in[1][n] = 0.5f * static_cast<float>((n / 40) % 2) - 0.25f;
            p->process(in, out, 720);
            editor.frames(1);
        }
        return presents() - before;
    };
    EXPECT_GE(play(20), 5u) << "a seen editor draws its meters";
    XUnmapWindow(editor.display(), editor.parent());
    XSync(editor.display(), False);
    EXPECT_EQ(play(40), 0u) << "unmapped through its parent";
    set_param(*p, "Drive", 0.5);
    EXPECT_EQ(play(5), 0u);
    XMapWindow(editor.display(), editor.parent());
    XSync(editor.display(), False);
    // Seen again: at once a whole frame with what changed meanwhile.
    EXPECT_GE(play(1), 1u);
    const std::vector<unsigned long> after = editor.picture();
    std::size_t dark = 0;
    for (unsigned long pixel : after)
        dark += (pixel & 0xffffff) == 0 ? 1 : 0;
    EXPECT_LT(dark, after.size() / 10) << "the editor stayed black";
}

TEST(EditorOnScreen, TheHostKeepsItsKeyboard) {
    auto p = make_plugin();
    OpenEditor editor(*p);
    editor.focus_host();
    EXPECT_TRUE(editor.host_gets_key(XK_space));
    editor.drag("Drive", -10);  // a knob, which then takes its arrow keys
    EXPECT_TRUE(editor.host_gets_key(XK_space)) << "a key the knob does not use";
    EXPECT_FALSE(editor.host_gets_key(XK_Up)) << "the knob's own key";
    editor.click("scope");  // the scope: the knob lets go of the keyboard
    EXPECT_EQ(editor.focus(), editor.parent());
    EXPECT_TRUE(editor.host_gets_key(XK_space));
    editor.click("Drive value");  // the Drive value: a number is typed, every key is the editor's
    EXPECT_FALSE(editor.host_gets_key(XK_space));
    EXPECT_FALSE(editor.host_gets_key(XK_Return));  // ends the typing
    editor.frames(2);
    EXPECT_EQ(editor.focus(), editor.parent());
    EXPECT_TRUE(editor.host_gets_key(XK_space));
    EXPECT_TRUE(p->violations.empty());
}

TEST(EditorOnScreen, AKeyTheHostHandsBackReachesTheHostOnce) {
    // As GTK does: the host's window hands every key it gets to its focused
    // child, the editor's window. A key the editor passed on comes back.
    auto p = make_plugin();
    OpenEditor editor(*p);
    editor.drag("Drive", -10);  // a knob: the editor holds the keyboard
    ASSERT_EQ(editor.focus(), editor.editor_window());
    for (const KeySym sym : {XK_Home, XK_space}) {
        editor.press_key(sym);
        int presses = 0;
        int releases = 0;
        for (int round = 0; round < 10; ++round) {
            editor.frames(2);
            XSync(editor.display(), False);
            XEvent e;
            while (XCheckWindowEvent(editor.display(), editor.parent(),
                                     KeyPressMask | KeyReleaseMask, &e)) {
                (e.type == KeyPress ? presses : releases) += 1;
                e.xkey.window = editor.editor_window();
                XSendEvent(editor.display(), e.xkey.window, True,
                           e.type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
            }
        }
        EXPECT_EQ(presses, 1) << XKeysymToString(sym);
        EXPECT_EQ(releases, 1) << XKeysymToString(sym);
    }
}

TEST(EditorOnScreen, EveryClickOnAFieldGivesItTheKeyboard) {
    // A host with a focus window of its own, as GTK's toplevels have; it
    // takes the keyboard back in ways the editor is not told of (under a
    // grab), and the editor is closed and opened again between rounds.
    auto p = make_plugin();
    const clap_id drive = *p->find_param("Drive");
    for (int opening = 0; opening < 2; ++opening) {
        OpenEditor editor(*p);
        Display* d = editor.display();
        const Window host_focus = XCreateWindow(d, editor.parent(), 0, 0, 1, 1, 0, 0, InputOnly,
                                                CopyFromParent, 0, nullptr);
        XSelectInput(d, host_focus, KeyPressMask | KeyReleaseMask);
        XMapWindow(d, host_focus);
        XSetInputFocus(d, host_focus, RevertToParent, CurrentTime);
        XSync(d, False);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(::testing::Message() << "opening " << opening << ", round " << round);
            editor.click("Drive value");  // the Drive value
            editor.frames(2);
            ASSERT_EQ(editor.focus(), editor.editor_window());
            if (round == 1) {
                // The host takes its keyboard back under a grab (the editor
                // hears only of the grab), and the user clicks the field again.
                XGrabKeyboard(d, editor.parent(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
                XSetInputFocus(d, host_focus, RevertToParent, CurrentTime);
                XUngrabKeyboard(d, CurrentTime);
                XSync(d, False);
                editor.frames(2);
                editor.click("Drive value");
                editor.frames(2);
                ASSERT_EQ(editor.focus(), editor.editor_window());
            }
            const KeySym digit = XK_1 + static_cast<KeySym>(round + 3 * opening);
            editor.press_key(digit);
            editor.press_key(XK_Return);
            editor.frames(3);
            EXPECT_EQ(editor.focus(), host_focus) << "the host has its keyboard back";
            double value = 0.0;
            params_of(*p).get_value(p->plugin(), drive, &value);
            EXPECT_NEAR(value * 24.0, static_cast<double>(digit - XK_0), 1e-4);
            // The host's keys went to the host, the typed ones did not.
            XEvent e;
            while (XCheckWindowEvent(d, host_focus, KeyPressMask, &e))
                EXPECT_NE(e.xkey.keycode, XKeysymToKeycode(d, digit));
        }
        XDestroyWindow(d, host_focus);
    }
}

TEST(EditorOnScreen, TypingIntoAFieldHoldsThroughTheHostsFocusWindowRoundAfterRound) {
    // As in Ardour's plug-in window: the host's toplevel takes the keyboard
    // to its focus window just after the click (the window manager activates
    // it), and the release of Return, typed last, goes where the focus is
    // once the field let go of it: the host. Between entries the user clicks
    // elsewhere in the host. Each entry, typed with a decimal comma, arrives.
    auto p = make_plugin();
    const clap_id drive = *p->find_param("Drive");
    OpenEditor editor(*p);
    Display* d = editor.display();
    const Window host_focus =
        XCreateWindow(d, editor.parent(), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
    XSelectInput(d, host_focus, KeyPressMask | KeyReleaseMask);
    XMapWindow(d, host_focus);
    XSetInputFocus(d, host_focus, RevertToParent, CurrentTime);
    XSync(d, False);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(::testing::Message() << "entry " << round + 1);
        editor.click("Drive value");
        XSetInputFocus(d, host_focus, RevertToParent, CurrentTime);  // the toplevel's own
        XSync(d, False);
        editor.frames(2);
        ASSERT_EQ(editor.focus(), editor.editor_window()) << "the field took the keyboard back";
        const int whole = 1 + round % 20;
        for (const char c : std::to_string(whole) + ",5")
            editor.press_key(c == ',' ? XK_comma : XK_0 + static_cast<KeySym>(c - '0'));
        editor.key_event(XK_Return, KeyPress);
        editor.frames(3);
        editor.key_event(XK_Return, KeyRelease);  // at the host now
        editor.frames(2);
        EXPECT_EQ(editor.focus(), host_focus) << "the host has its keyboard back";
        double value = 0.0;
        params_of(*p).get_value(p->plugin(), drive, &value);
        EXPECT_NEAR(value * 24.0, whole + 0.5, 1e-4);
        XEvent e;
        while (XCheckWindowEvent(d, host_focus, KeyPressMask, &e))
            EXPECT_EQ(e.xkey.keycode, XKeysymToKeycode(d, XK_Return))
                << "a typed key reached the host";
        editor.pointer_leaves();
    }
    XDestroyWindow(d, host_focus);
}

TEST(EditorOnScreen, DestroyingThePluginWithItsEditorOpenUnregistersEverything) {
    auto p = make_plugin();
    OpenEditor editor(*p);
    EXPECT_EQ(p->timers.size(), 1u);
    EXPECT_EQ(p->fds.size(), 1u);
    editor.forget();  // the host never calls gui.destroy
    p->destroy();
    EXPECT_TRUE(p->timers.empty());
    EXPECT_TRUE(p->fds.empty());
    EXPECT_TRUE(p->violations.empty());
}

TEST(EditorOnScreen, AHostWithoutTimersSeesTheEditorButCannotCreateIt) {
    // Scanners probe with a stand-in host that offers nothing and remember
    // the answer, so the editor is always offered.
    auto p = make_plugin(false);
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(gui->is_api_supported(p->plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->create(p->plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_EQ(p->log.size(), 1u);
    EXPECT_NE(p->log[0].find("clap.timer-support"), std::string::npos) << p->log[0];
}

TEST(EditorOnScreen, KnobDragReachesTheHostAsOneGesture) {
    auto p = make_plugin();
    const clap_id drive = *p->find_param("Drive");
    {
        OpenEditor editor(*p);
        editor.drag("Drive", -90);  // the Drive knob, up by 90 points
        EXPECT_GT(p->flush_requests, 0);
        p->flush();
    }
    const auto& events = p->output_events;
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events.back().type, CLAP_EVENT_PARAM_GESTURE_END);
    int begins = 0;
    for (const auto& e : events) {
        EXPECT_EQ(e.id, drive);
        begins += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_NEAR(events[events.size() - 2].value, 0.5, 1e-5);
    double value = 0.0;
    params_of(*p).get_value(p->plugin(), drive, &value);
    EXPECT_NEAR(value, 0.5, 1e-5);
}

TEST(EditorOnScreen, EachWheelNotchOverAKnobReachesTheHostAsAGesture) {
    auto p = make_plugin();
    const clap_id drive = *p->find_param("Drive");
    {
        OpenEditor editor(*p);
        editor.wheel("Drive", 5);  // over the Drive knob
        p->flush();
    }
    int begins = 0, ends = 0;
    for (const auto& e : p->output_events) {
        EXPECT_EQ(e.id, drive);
        begins += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
        ends += e.type == CLAP_EVENT_PARAM_GESTURE_END;
    }
    EXPECT_EQ(begins, 5);
    EXPECT_EQ(ends, 5);
    double value = 0.0;
    params_of(*p).get_value(p->plugin(), drive, &value);
    EXPECT_NEAR(value, 5.0 / 24.0, 1e-6);
}

TEST(EditorOnScreen, DraggingAModulatedKnobEditsItsBaseValue) {
    auto p = make_plugin();
    const clap_id drive = *p->find_param("Drive");
    p->queue({drive, 0.25});
    p->queue({drive, 0.25, true});  // the host's modulation offset
    p->flush();
    {
        OpenEditor editor(*p);
        editor.frames(10);  // frames alone write nothing back
        EXPECT_TRUE(p->output_events.empty());
        editor.drag("Drive", -20);  // up by 20 points: +20/180 of the range
        p->flush();
    }
    ASSERT_GE(p->output_events.size(), 3u);
    for (const auto& e : p->output_events) {
        if (e.type == CLAP_EVENT_PARAM_VALUE) EXPECT_LE(e.value, 0.25 + 20.0 / 180.0 + 1e-4);
    }
    double value = 0.0;
    params_of(*p).get_value(p->plugin(), drive, &value);
    EXPECT_NEAR(value, 0.25 + 20.0 / 180.0, 1e-4);
}

/// The last resize the editor asked the host for.
struct AskedSize {
    std::uint32_t width = 0, height = 0;
};

/// Records the editor's resize requests and answers each with `consent`.
std::shared_ptr<AskedSize> record_resizes(tarnwick::host::HostedPlugin& p, bool consent) {
    auto asked = std::make_shared<AskedSize>();
    p.on_request_resize = [asked, consent](std::uint32_t w, std::uint32_t h) {
        *asked = {w, h};
        return consent;
    };
    return asked;
}

TEST(EditorOnScreen, StateLoadAsksTheHostToResizeAnOpenEditor) {
    auto p = make_plugin();
    const auto asked = record_resizes(*p, true);
    OpenEditor editor(*p);
    // Presets that keep the size ask nothing.
    const std::string same = R"({"params":{},"fields":{"editor":"{\"size\":[980,640]}"}})";
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(p->load_state(blob_of(same, same.size())));
    EXPECT_EQ(p->resize_requests, 0);
    const std::string doc = R"({"params":{},"fields":{"editor":"{\"size\":[1000,700]}"}})";
    ASSERT_TRUE(p->load_state(blob_of(doc, doc.size())));
    EXPECT_EQ(asked->width, 1000u);
    EXPECT_EQ(asked->height, 700u);
    const auto saved = p->save_state();
    ASSERT_TRUE(saved);
    EXPECT_NE(std::string(saved->begin(), saved->end()).find("[1000,700]"), std::string::npos);
}

TEST(EditorOnScreen, ChoosingAPresetKeepsTheEditorsSize) {
    auto p = make_plugin();
    const auto asked = record_resizes(*p, true);
    OpenEditor editor(*p);
    const std::string doc = R"({"params":{},"fields":{"editor":"{\"size\":[1000,700]}"}})";
    ASSERT_TRUE(p->load_state(blob_of(doc, doc.size())));
    ASSERT_EQ(p->resize_requests, 1);
    for (const char* key : {"master-gentle", "808-sub", "safety-clip"}) {
        ASSERT_TRUE(p->load_preset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, key)) << key;
        editor.frames(2);
    }
    EXPECT_EQ(p->resize_requests, 1) << "a preset asked the host for a resize";
    std::uint32_t w = 0, h = 0;
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_TRUE(gui->get_size(p->plugin(), &w, &h));
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1000u, 700u));
    const auto saved = p->save_state();
    ASSERT_TRUE(saved);
    EXPECT_NE(std::string(saved->begin(), saved->end()).find("[1000,700]"), std::string::npos);
}

TEST(EditorOnScreen, SurvivesTheHostDestroyingItsWindowFirst) {
    auto p = make_plugin();
    OpenEditor editor(*p);
    editor.destroy_parent();
    editor.frames(5);
    editor.close();
    // The instance still works, and the editor opens again.
    OpenEditor again(*p);
    again.frames(2);
}

TEST(EditorOnScreen, CornerResizeNeedsTheHostsConsent) {
    for (bool consent : {false, true}) {
        auto p = make_plugin();
        const auto asked = record_resizes(*p, consent);
        {
            OpenEditor editor(*p);
            editor.drag_corner(120, 60);
            editor.frames(2);
        }
        EXPECT_EQ(asked->width, 1100u);
        EXPECT_EQ(asked->height, 700u);
        // A kept size is part of the project: the host learns it changed.
        EXPECT_EQ(p->dirty_marks, consent ? 1 : 0);
        const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        std::uint32_t w = 0, h = 0;
        gui->get_size(p->plugin(), &w, &h);
        EXPECT_EQ(w, consent ? 1100u : 980u);
        EXPECT_EQ(h, consent ? 700u : 640u);
    }
}

/// How many of two pictures' pixels differ (all of them when the sizes do).
std::size_t pixels_apart(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
    if (a.size() != b.size() || a.empty()) return std::max(a.size(), b.size()) + 1;
    std::size_t apart = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        apart += a[i] != b[i];
    return apart;
}

TEST(EditorOnScreen, WhatItKeepsOnScreenIsTheFrameItWouldDrawAfresh) {
    // While playing the editor draws only what changed over what it showed:
    // after every change it must show what a whole frame would.
    auto p = running_at(48000.0);
    const auto asked = record_resizes(*p, true);
    OpenEditor editor(*p, 5);
    std::size_t played = 0;
    const auto play = [&](int ticks, float level) {
        for (int t = 0; t < ticks; ++t, played += 720) {
            Channels in(2, std::vector<float>(720)), out = in;
            for (std::size_t n = 0; n < 720; ++n) {
                const double time = static_cast<double>(played + n) / 48000.0;
                const double sub = std::sin(2.0 * std::numbers::pi * 55.0 * time);
                const double top = ((played + n) / 30) % 2 == 0 ? 0.35 : -0.35;
                in[0][n] = in[1][n] = level * static_cast<float>(0.6 * sub + top * sub * sub);
            }
            p->process(in, out, 720);
            editor.frames(1);
        }
    };
    // Exposed, the editor draws its whole frame afresh: it must equal what
    // the partial frames before left on screen.
    const auto same_as_afresh = [&](const char* after) {
        const std::vector<unsigned long> kept = editor.picture();
        editor.cover_and_uncover();
        EXPECT_EQ(pixels_apart(kept, editor.picture()), 0u) << "after " << after;
    };
    play(60, 0.9f);
    same_as_afresh("playing");
    play(40, 0.0f);
    same_as_afresh("stopped (silence processed)");
    play(10, 0.9f);
    set_param(*p, "Ceiling", 0.6);  // the host moves a knob
    editor.wheel("Drive", 3);       // and the user another
    editor.leave();
    p->flush();
    play(20, 0.9f);
    same_as_afresh("knobs moved");
    editor.cover_and_uncover();
    play(20, 0.9f);
    same_as_afresh("covered and uncovered");
    editor.drag_corner(-60, -30);  // to 920 x 610
    ASSERT_EQ(asked->width, 920u);
    editor.leave();
    play(20, 0.9f);
    same_as_afresh("resized");
    // And a fresh editor, opened on what the old one showed: the transport
    // stopped first, so that the meters rest however long the opening takes
    // (they also rest once no audio came for half a second).
    p->stop_processing();
    editor.frames(2);
    const std::vector<unsigned long> kept = editor.picture();
    editor.reopen();
    EXPECT_EQ(pixels_apart(kept, editor.picture()), 0u) << "a fresh editor";
}

TEST(EditorOnScreen, GuiCallsFollowTheTable) {
    auto p = make_plugin();
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    const char* api = nullptr;
    bool floating = true;
    EXPECT_TRUE(gui->get_preferred_api(p->plugin(), &api, &floating));
    EXPECT_STREQ(api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE(floating);
    EXPECT_FALSE(gui->is_api_supported(p->plugin(), CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE(gui->is_api_supported(p->plugin(), CLAP_WINDOW_API_WIN32, false));
    EXPECT_FALSE(gui->create(p->plugin(), CLAP_WINDOW_API_X11, true));
    ASSERT_TRUE(gui->create(p->plugin(), CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE(gui->can_resize(p->plugin()));
    std::uint32_t w = 0, h = 0;
    EXPECT_FALSE(gui->adjust_size(p->plugin(), &w, &h));
    EXPECT_TRUE(gui->set_scale(p->plugin(), 2.0));
    ASSERT_TRUE(gui->get_size(p->plugin(), &w, &h));
    EXPECT_EQ(w, 1960u);
    EXPECT_EQ(h, 1280u);
    EXPECT_TRUE(gui->set_size(p->plugin(), 1960, 1280));
    EXPECT_FALSE(gui->set_size(p->plugin(), 1000, 700));
    EXPECT_FALSE(gui->show(p->plugin()));  // no window yet
    EXPECT_FALSE(gui->hide(p->plugin()));
    EXPECT_FALSE(gui->set_transient(p->plugin(), nullptr));
    gui->destroy(p->plugin());
}

TEST(EditorOnScreen, AtEveryScaleThePictureIsAWholeFreshFrameEdgeToEdge) {
    // Fractional scales, before and after the corner is dragged (where the
    // window's pixel size rounds, the picture must fill it), and a click on
    // the corner that changes nothing.
    const struct {
        double scale;
        int dx, dy;  // the drag, in points (0: none)
    } cases[] = {{1.25, 122, 77}, {1.333, 0, 0},    {1.333, 41, 33}, {1.5, 103, 64},
                 {1.75, 88, 54},  {1.75, -40, -20}, {1.15, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.scale << " dragged by " << c.dx << ", " << c.dy);
        auto p = make_plugin();
        OpenEditor editor(*p, 3, false, c.scale);
        editor.host_grants_resizes();
        if (c.dx != 0 || c.dy != 0) editor.drag_corner(c.dx, c.dy);
        editor.leave();
        editor.frames(3);
        const std::vector<unsigned long> kept = editor.picture();
        XWindowAttributes a{};
        XGetWindowAttributes(editor.display(), editor.parent(), &a);
        // No black line at an edge: the editor's background reaches every one.
        const auto black = [&](int x, int y) {
            return (kept[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                         static_cast<std::size_t>(x)] &
                    0xffffff) == 0;
        };
        int black_edge_pixels = 0;
        for (int x = 0; x < a.width; ++x)
            black_edge_pixels += black(x, 0) + black(x, a.height - 1);
        for (int y = 0; y < a.height; ++y)
            black_edge_pixels += black(0, y) + black(a.width - 1, y);
        EXPECT_EQ(black_edge_pixels, 0) << a.width << " x " << a.height;
        editor.cover_and_uncover();
        EXPECT_EQ(pixels_apart(kept, editor.picture()), 0u) << a.width << " x " << a.height;
    }
}

TEST(EditorOnScreen, AClickOnTheCornerWithoutMovingChangesNothing) {
    // Nor is the grip left looking hovered once the pointer has gone.
    for (const double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        auto p = make_plugin();
        const auto asked = record_resizes(*p, true);
        OpenEditor editor(*p, 3, false, scale);
        editor.leave();
        const std::vector<unsigned long> before = editor.picture();
        for (int click = 0; click < 10; ++click)
            editor.click_and_leave("resize corner");
        EXPECT_EQ(p->resize_requests, 0);
        EXPECT_EQ(p->dirty_marks, 0);
        const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
        std::uint32_t w = 0, h = 0;
        gui->get_size(p->plugin(), &w, &h);
        EXPECT_EQ(w, static_cast<std::uint32_t>(980 * scale));
        EXPECT_EQ(h, static_cast<std::uint32_t>(640 * scale));
        EXPECT_EQ(pixels_apart(before, editor.picture()), 0u) << "the grip looks hovered";
    }
}

}  // namespace
}  // namespace ostrel::e2e
