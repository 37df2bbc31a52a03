// ostrel-host gui for a VST3 bundle (Linux): the plug-in's view embedded in a
// window of ours through "X11EmbedWindowID", with a plug-in frame that
// answers resize requests and a run loop that serves the view's timers and
// file descriptors, as a VST3 host's main loop does.

#include "vst3_gui_command.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "tarnwick/vst3/com.h"
#include "vst3_commands.h"
#include "vst3_loader.h"
#include "x11_host.h"

namespace tarnwick::host {
namespace {

using tarnwick::vst3::same_iid;

/// The host's side of an open view: IPlugFrame and Linux::IRunLoop.
class Frame {
  public:
    Frame(HostWindow& window) : window_(window) {}
    v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frame_face_); }

    /// One turn of the main loop: readable fds, then due timers.
    void tick() {
        std::vector<pollfd> fds;
        for (const auto& w : watches_)
            fds.push_back({w.fd, POLLIN, 0});
        if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
            for (std::size_t i = 0; i < fds.size() && i < watches_.size(); ++i) {
                if ((fds[i].revents & POLLIN) != 0)
                    v3_cpp_obj(watches_[i].handler)->on_fd_is_set(watches_[i].handler, fds[i].fd);
            }
        }
        for (auto* timer : std::vector(timers_))
            v3_cpp_obj(timer)->on_timer(timer);
    }
    std::size_t timer_count() const { return timers_.size(); }
    std::size_t watch_count() const { return watches_.size(); }
    v3_plugin_view** view = nullptr;

  private:
    struct FrameTable : v3_funknown {
        v3_plugin_frame frame;
    };
    struct LoopTable : v3_funknown {
        v3_run_loop loop;
    };
    using FrameFace = tarnwick::vst3::Face<Frame, FrameTable>;
    using LoopFace = tarnwick::vst3::Face<Frame, LoopTable>;
    struct Watch {
        v3_event_handler** handler;
        int fd;
    };

    static v3_result V3_API query(void* self, const v3_tuid iid, void** obj) {
        Frame& f = FrameFace::of(self);
        if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_frame_iid)) {
            *obj = &f.frame_face_;
        } else if (same_iid(iid, v3_run_loop_iid)) {
            *obj = &f.loop_face_;
        } else {
            *obj = nullptr;
            return V3_NO_INTERFACE;
        }
        return V3_OK;
    }
    template <class Table>
    static void unknown(Table& t) {
        t.query_interface = &query;
        t.ref = [](void*) -> std::uint32_t { return 1; };
        t.unref = [](void*) -> std::uint32_t { return 1; };
    }
    static const FrameTable FRAME_TABLE;
    static const LoopTable LOOP_TABLE;

    HostWindow& window_;
    FrameFace frame_face_{&FRAME_TABLE, this};
    LoopFace loop_face_{&LOOP_TABLE, this};
    std::vector<v3_timer_handler**> timers_;
    std::vector<Watch> watches_;
};

const Frame::FrameTable Frame::FRAME_TABLE = [] {
    FrameTable t{};
    unknown(t);
    t.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        Frame& f = FrameFace::of(self);
        if (rect == nullptr || view == nullptr) return V3_INVALID_ARG;
        // A host that grants the size resizes its window, then tells the view.
        f.window_.resize(static_cast<std::uint32_t>(rect->right - rect->left),
                         static_cast<std::uint32_t>(rect->bottom - rect->top));
        v3_cpp_obj(view)->on_size(view, rect);
        return V3_OK;
    };
    return t;
}();

const Frame::LoopTable Frame::LOOP_TABLE = [] {
    LoopTable t{};
    unknown(t);
    t.loop.register_event_handler = [](void* self, v3_event_handler** handler,
                                       int fd) -> v3_result {
        LoopFace::of(self).watches_.push_back({handler, fd});
        return V3_OK;
    };
    t.loop.unregister_event_handler = [](void* self, v3_event_handler** handler) -> v3_result {
        auto& w = LoopFace::of(self).watches_;
        w.erase(std::remove_if(w.begin(), w.end(),
                               [handler](const Watch& x) { return x.handler == handler; }),
                w.end());
        return V3_OK;
    };
    t.loop.register_timer = [](void* self, v3_timer_handler** handler, std::uint64_t) -> v3_result {
        LoopFace::of(self).timers_.push_back(handler);
        return V3_OK;
    };
    t.loop.unregister_timer = [](void* self, v3_timer_handler** handler) -> v3_result {
        auto& timers = LoopFace::of(self).timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
        return V3_OK;
    };
    return t;
}();

/// Asks the view for the scale, if it is not 1.
void apply_scale(v3_plugin_view** view, double factor) {
    if (factor == 1.0) return;
    auto** scale =
        tarnwick::vst3::query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
    if (scale == nullptr ||
        v3_cpp_obj(scale)->set_content_scale_factor(scale, static_cast<float>(factor)) != V3_OK) {
        std::cerr << "ostrel-host: the plug-in refused the scale " << factor << "\n";
    }
    tarnwick::vst3::release(scale);
}

/// Attaches the view to a window of ours and runs it; the command's status.
int show_view(v3_plugin_view** view, HostedVst3& p, Display* display, const GuiOptions& options) {
    v3_view_rect rect{};
    v3_cpp_obj(view)->get_size(view, &rect);
    HostWindow host(display, static_cast<std::uint32_t>(rect.right - rect.left),
                    static_cast<std::uint32_t>(rect.bottom - rect.top));
    Frame frame(host);
    frame.view = view;
    v3_cpp_obj(view)->set_frame(view, frame.frame());
    const auto opening = std::chrono::steady_clock::now();
    int result = 0;
    if (v3_cpp_obj(view)->attached(view, reinterpret_cast<void*>(host.window),
                                   V3_VIEW_PLATFORM_TYPE_X11) == V3_OK) {
        frame.tick();  // the first frame
        std::printf(
            "editor opened and drew its first frame in %.1f ms (%zu timer, %zu fd)\n",
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
                .count(),
            frame.timer_count(), frame.watch_count());
        run_editor(
            host, options, std::chrono::milliseconds(15),
            [&p](auto& in, auto& out, std::uint32_t n) { p.process(in, out, n); },
            [&frame] { frame.tick(); }, [] {});
        print_edits(p.edits);
        if (!options.screenshot.empty() && !write_screenshot(host, options.screenshot)) result = 1;
        v3_cpp_obj(view)->removed(view);
    } else {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        result = 1;
    }
    v3_cpp_obj(view)->set_frame(view, nullptr);
    return result;
}

}  // namespace

int run_gui_vst3(const std::string& bundle, const GuiOptions& options,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    LoadedVst3 loaded = load_or_report(bundle);
    if (!loaded.plugin || !queue_values(*loaded.plugin, values)) return 1;
    HostedVst3& p = *loaded.plugin;
    if (options.play && !(p.set_channels(2) && p.activate(48000.0, 720))) {
        std::cerr << "ostrel-host: activate failed\n";
        return 1;
    }
    Display* display = open_display();
    if (display == nullptr) {
        std::cerr << "ostrel-host: cannot open the X display (is DISPLAY set?)\n";
        return 1;
    }
    auto* controller = p.controller();
    v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
    int result = 1;
    if (view != nullptr) {
        apply_scale(view, options.scale);
        result = show_view(view, p, display, options);
        tarnwick::vst3::release(view);
    } else {
        std::cerr << "ostrel-host: the plug-in has no editor view\n";
    }
    XCloseDisplay(display);
    return result;
}

}  // namespace tarnwick::host
