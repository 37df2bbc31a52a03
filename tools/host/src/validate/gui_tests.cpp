// The editor's lifecycle as CLAP hosts drive it on X11 (under Xvfb in CI).

#include "suite.h"

#ifndef _WIN32
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// Xlib last: its macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xlib.h>
#endif

namespace tarnwick::host::validate {
namespace {

// Plays the part of a CLAP host towards a plug-in's editor and checks how it opens, sizes and
// closes. The X11 tests take their instance from gui_instance, which turns a missing display or
// editor into a skip, and those that show the editor put it inside a Parent window the validator
// owns. No event loop runs in the background: the timers and file descriptors a plug-in registered
// are served when a test calls host_frames. On Windows the X11 tests keep their names but report a
// skip, so only the test of a host without timers does real work there.
Outcome offered_to_any_host(Suite& suite) {
    // Scanners probe with a stand-in host that offers no timer and remember
    // the answer: an editor hidden from them is never shown to the user.
    std::string error;
    auto with = suite.instance(error);
    auto without = suite.instance(error, false);
    if (!with || !without) return fail(error);
    // The fully equipped host decides whether there is an editor at all. Only then does a missing
    // extension on the other instance count as hiding it.
    const bool has_editor = with->extension<clap_plugin_gui_t>(CLAP_EXT_GUI) != nullptr;
    if (!has_editor) return skip("no editor");
    if (without->extension<clap_plugin_gui_t>(CLAP_EXT_GUI) == nullptr) {
        return fail("clap.gui is hidden from a host without timer-support");
    }
    return checked(*without, pass());
}

#ifndef _WIN32

/// The validator's own X connection, opened once (retrying while a fresh X
/// server starts) and kept for the whole run.
Display* host_display() {
    // The lambda runs on the first call only, and its result is kept even when it is null. After a
    // failed start later calls return null at once instead of waiting again.
    static Display* display = [] {
        Display* d = nullptr;
        // Fifty attempts with 100 ms after each failed one give a starting server about 5 seconds.
        for (int attempt = 0; attempt < 50 && d == nullptr; ++attempt) {
            d = XOpenDisplay(nullptr);
            if (d == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return d;
    }();
    return display;
}

/// A top-level parent window for the editor, on the validator's connection.
class Parent {
  public:
    // Without a display the window stays 0, so the object can still be built and destroyed;
    // callers must ask ok() before they use it.
    Parent() : display_(host_display()) {
        if (display_ == nullptr) return;
        window_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 980, 640, 0, 0, 0);
        // The parent has to be mapped itself, because X calls a child viewable only when all its
        // ancestors are mapped too.
        XMapWindow(display_, window_);
        // Xlib buffers requests. The sync makes the server create the window now, so that its id
        // is already valid for a plug-in that reaches the server over a different connection.
        XSync(display_, False);
    }
    ~Parent() { destroy(); }
    // The object owns its window, and a copy would destroy the same window a second time.
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;

    bool ok() const { return display_ != nullptr && window_ != 0; }
    clap_window_t clap_window() const {
        clap_window_t w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = window_;
        return w;
    }
    /// True when a child window of ours is mapped and viewable.
    bool shows_a_child() {
        XSync(display_, False);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // The query lists direct children only, which is enough because an embedded editor's
        // window sits directly under the parent it was given.
        if (XQueryTree(display_, window_, &root, &parent, &children, &count) == 0) return false;
        bool viewable = false;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) != 0 && a.map_state == IsViewable) {
                viewable = true;
            }
        }
        // Xlib allocates the list of children and leaves it to the caller to free; with no
        // children the pointer is null.
        if (children != nullptr) XFree(children);
        return viewable;
    }
    // May be called more than once: the window id is set to 0 afterwards, so the destructor does
    // nothing after a test has closed the window early.
    void destroy() {
        if (display_ == nullptr || window_ == 0) return;
        XDestroyWindow(display_, window_);
        // Waits until the server has carried out the destruction, so that the frames a test runs
        // next really meet a missing window.
        XSync(display_, False);
        window_ = 0;
    }

  private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

/// Runs the plug-in's timers and fds as a host's event loop does.
void host_frames(HostedPlugin& p, int frames) {
    const auto* timer = p.extension<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    const auto* fd = p.extension<clap_plugin_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
    for (int i = 0; i < frames; ++i) {
        // Loops over a copy, since the callback may register or unregister descriptors and so
        // change the list during the loop. Each descriptor is reported as readable in every frame,
        // without polling it first.
        for (int f : std::vector(p.fds)) {
            if (fd != nullptr) fd->on_fd(p.plugin(), f, CLAP_POSIX_FD_READ);
        }
        // Copied for the same reason. Timer periods play no part: every timer fires once per
        // frame, so three frames mean three ticks however long its period is.
        for (const auto& t : std::vector(p.timers)) {
            if (timer != nullptr) timer->on_timer(p.plugin(), t.id);
        }
    }
}

/// An instance whose editor can embed in X11, or the reason to skip.
std::unique_ptr<HostedPlugin> gui_instance(Suite& suite, Outcome& reason) {
    // A null result always comes with `reason` filled in. Only a failed instance is a failure; no
    // display and no embeddable editor are skips.
    if (std::getenv("DISPLAY") == nullptr) {
        reason = skip("no X display (run on an X server, e.g. under tools/xserver/with-xvfb)");
        return nullptr;
    }
    std::string error;
    auto p = suite.instance(error);
    if (!p) {
        reason = fail(error);
        return nullptr;
    }
    const auto* gui = p->extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui == nullptr || !gui->is_api_supported(p->plugin(), CLAP_WINDOW_API_X11, false)) {
        reason = skip("no embedded X11 editor");
        return nullptr;
    }
    return p;
}

/// Why set_parent failed, in the plug-in's own words when it logged them.
Outcome parent_refused(const HostedPlugin& p) {
    return fail("set_parent refused" + (p.log.empty() ? std::string() : " (" + p.log.back() + ")"));
}

// Dereferences the extension without a test, so call it only with an instance that gui_instance
// returned, where its presence was checked.
const clap_plugin_gui_t& gui_of(const HostedPlugin& p) {
    return *p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
}

/// Creates the editor and embeds it in `parent`; a failure says why not.
Outcome embed(HostedPlugin& p, Parent& parent) {
    // CLAP wants create before set_parent. When set_parent is refused, the created editor is left
    // as it is and the caller returns the failure.
    if (!parent.ok()) return fail("cannot open the X display");
    const clap_plugin_gui_t& gui = gui_of(p);
    if (!gui.create(p.plugin(), CLAP_WINDOW_API_X11, false)) return fail("create refused");
    const clap_window_t window = parent.clap_window();
    if (!gui.set_parent(p.plugin(), &window)) return parent_refused(p);
    return pass();
}

Outcome lifecycle(Suite& suite) {
    Outcome reason;
    auto p = gui_instance(suite, reason);
    if (!p) return reason;
    const clap_plugin_gui_t& gui = gui_of(*p);
    // Declared after the instance, so on an early return the window goes first and the instance
    // after it.
    Parent parent;
    if (!parent.ok()) return fail("cannot open the X display");
    if (!gui.create(p->plugin(), CLAP_WINDOW_API_X11, false)) return fail("create refused");
    (void)gui.set_scale(p->plugin(), 1.0);  // may be refused; the host then uses its own
    std::uint32_t w = 0, h = 0;
    if (!gui.get_size(p->plugin(), &w, &h) || w == 0 || h == 0)
        return fail("get_size gave no size");
    const clap_window_t window = parent.clap_window();
    if (!gui.set_parent(p->plugin(), &window)) return parent_refused(*p);
    // Gives the editor a few turns of the event loop to map and draw itself before its visibility
    // is judged.
    host_frames(*p, 3);
    // Hosts differ in calling show; the editor must be visible without it.
    if (!parent.shows_a_child()) return fail("set_parent did not show the editor");
    gui.destroy(p->plugin());
    // The instance still exists here, so anything left in these lists was not unregistered by
    // gui.destroy itself.
    if (!p->timers.empty() || !p->fds.empty()) return fail("destroy left timers or fds registered");
    return checked(*p, pass());
}

Outcome parent_destroyed_first(Suite& suite) {
    Outcome reason;
    auto p = gui_instance(suite, reason);
    if (!p) return reason;
    const clap_plugin_gui_t& gui = gui_of(*p);
    Parent parent;
    if (const Outcome open = embed(*p, parent); open.kind == Outcome::Kind::Fail) return open;
    host_frames(*p, 2);
    // Destroying an X window also destroys the windows inside it. The editor loses its own window
    // here, and its timers and descriptors then run three more frames before gui.destroy is
    // called.
    parent.destroy();
    host_frames(*p, 3);
    gui.destroy(p->plugin());
    return checked(*p, pass());
}

Outcome destroyed_with_editor_open(Suite& suite) {
    Outcome reason;
    auto p = gui_instance(suite, reason);
    if (!p) return reason;
    Parent parent;
    if (const Outcome open = embed(*p, parent); open.kind == Outcome::Kind::Fail) return open;
    host_frames(*p, 2);
    // Only the plug-in goes away; the wrapper object stays, so its lists of timers and descriptors
    // can still be read below.
    p->destroy();  // no gui.destroy first
    if (!p->timers.empty()) return fail("a timer stayed registered after destroy");
    if (!p->fds.empty()) return fail("an fd stayed registered after destroy");
    return checked(*p, pass());
}

Outcome adjust_size(Suite& suite) {
    Outcome reason;
    auto p = gui_instance(suite, reason);
    if (!p) return reason;
    const clap_plugin_gui_t& gui = gui_of(*p);
    if (!gui.create(p->plugin(), CLAP_WINDOW_API_X11, false)) return fail("create refused");
    // A size the plug-in has adjusted must come back unchanged. If 777 x 777 becomes 780 x 585,
    // asking for 780 x 585 must give 780 x 585 again. A refused first call is not judged.
    for (std::uint32_t side : {100u, 777u, 1000u, 5000u}) {
        std::uint32_t w1 = side, h1 = side, w2 = 0, h2 = 0;
        const bool a = gui.adjust_size(p->plugin(), &w1, &h1);
        w2 = w1;
        h2 = h1;
        const bool b = gui.adjust_size(p->plugin(), &w2, &h2);
        if (a && (!b || w1 != w2 || h1 != h2)) return fail("adjust_size does not keep its answer");
    }
    gui.destroy(p->plugin());
    return checked(*p, pass());
}

Outcome values_from_another_thread(Suite& suite) {
    Outcome reason;
    auto p = gui_instance(suite, reason);
    if (!p) return reason;
    const clap_plugin_gui_t& gui = gui_of(*p);
    if (!p->activate(48000.0, 1, 256) || !p->start_processing()) return fail("activate failed");
    Parent parent;
    if (const Outcome open = embed(*p, parent); open.kind == Outcome::Kind::Fail) return open;
    const auto infos = param_infos(*p);
    // Only the flag is shared while both threads run. `problem` is a plain string that belongs to
    // the audio thread until the join.
    std::atomic<bool> stop{false};
    std::string problem;
    // The audio thread automates while the main thread draws frames.
    std::thread audio([&] {
        auto rng = suite.random(41);
        BlockChecker checker(*p, main_channels(*p), 256);
        // Ends at the first problem as well, so the message that explains it is not overwritten by
        // a later block.
        while (!stop.load() && problem.empty()) {
            for (const clap_param_info_t& info : infos) {
                if ((info.flags & CLAP_PARAM_IS_BYPASS) == 0)
                    p->queue({info.id, random_value(info, rng)});
            }
            problem = checker.run(noise(main_channels(*p), 256, rng, 0.5f), 256);
        }
    });
    // One second at 15 ms a frame gives at most about 67 frames, while the audio thread runs
    // blocks as fast as it can.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        host_frames(*p, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    stop.store(true);
    // The join has to come before gui.destroy and before `problem` is read, as until then the
    // audio thread may still be using both the plug-in and the string.
    audio.join();
    gui.destroy(p->plugin());
    return checked(*p, problem.empty() ? pass() : fail(problem));
}

#endif

}  // namespace

void add_gui_tests(std::vector<Test>& tests) {
    tests.push_back({"gui-offered-to-any-host",
                     "clap.gui is answered to a host that offers nothing", offered_to_any_host});
#ifdef _WIN32
    // Registers the same five names as the X11 branch below, so a test is listed on every
    // platform; a name added there belongs here too.
    const auto not_here = [](Suite&) { return skip("the editor tests run on X11"); };
    for (const char* name :
         {"gui-lifecycle", "gui-parent-destroyed-first", "gui-destroy-with-editor-open",
          "gui-adjust-size-stable", "gui-values-from-audio-thread"}) {
        tests.push_back({name, "(X11 only)", not_here});
    }
#else
    tests.push_back(
        {"gui-lifecycle", "create, scale, size, set_parent shows it, destroy", lifecycle});
    tests.push_back({"gui-parent-destroyed-first",
                     "the host destroys its window before gui.destroy", parent_destroyed_first});
    tests.push_back({"gui-destroy-with-editor-open",
                     "the plug-in destroyed with its editor open unregisters timer and fd",
                     destroyed_with_editor_open});
    tests.push_back({"gui-adjust-size-stable", "adjust_size keeps its answer", adjust_size});
    tests.push_back({"gui-values-from-audio-thread",
                     "automation on the audio thread while the editor draws",
                     values_from_another_thread});
#endif
}

}  // namespace tarnwick::host::validate
