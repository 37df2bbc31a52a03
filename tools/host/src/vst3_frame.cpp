#include "vst3_frame.h"

#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>

namespace tarnwick::host {

using tarnwick::vst3::same_iid;

void Vst3Frame::tick() {
#ifndef _WIN32
    std::vector<pollfd> fds;
    for (const auto& w : watches_)
        fds.push_back({w.fd, POLLIN, 0});
    if (!fds.empty() && poll(fds.data(), fds.size(), 0) > 0) {
        for (std::size_t i = 0; i < fds.size() && i < watches_.size(); ++i) {
            if ((fds[i].revents & POLLIN) != 0)
                v3_cpp_obj(watches_[i].handler)->on_fd_is_set(watches_[i].handler, fds[i].fd);
        }
    }
#endif
    for (auto* timer : std::vector(timers_))
        v3_cpp_obj(timer)->on_timer(timer);
}

v3_result V3_API Vst3Frame::query(void* self, const v3_tuid iid, void** obj) {
    Vst3Frame& f = FrameInterface::of(self);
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

const Vst3Frame::FrameTable Vst3Frame::FRAME_TABLE = [] {
    FrameTable t{};
    unknown(t);
    t.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        Vst3Frame& f = FrameInterface::of(self);
        if (rect == nullptr || view == nullptr) return V3_INVALID_ARG;
        // A host that grants the size resizes its window, then tells the view.
        ++f.resize_requests;
        f.resize_(static_cast<std::uint32_t>(rect->right - rect->left),
                  static_cast<std::uint32_t>(rect->bottom - rect->top));
        v3_cpp_obj(view)->on_size(view, rect);
        return V3_OK;
    };
    return t;
}();

const Vst3Frame::LoopTable Vst3Frame::LOOP_TABLE = [] {
    LoopTable t{};
    unknown(t);
    t.loop.register_event_handler = [](void* self, v3_event_handler** handler,
                                       int fd) -> v3_result {
        LoopInterface::of(self).watches_.push_back({handler, fd});
        return V3_OK;
    };
    t.loop.unregister_event_handler = [](void* self, v3_event_handler** handler) -> v3_result {
        auto& w = LoopInterface::of(self).watches_;
        w.erase(std::remove_if(w.begin(), w.end(),
                               [handler](const Watch& x) { return x.handler == handler; }),
                w.end());
        return V3_OK;
    };
    t.loop.register_timer = [](void* self, v3_timer_handler** handler, std::uint64_t) -> v3_result {
        LoopInterface::of(self).timers_.push_back(handler);
        return V3_OK;
    };
    t.loop.unregister_timer = [](void* self, v3_timer_handler** handler) -> v3_result {
        auto& timers = LoopInterface::of(self).timers_;
        timers.erase(std::remove(timers.begin(), timers.end(), handler), timers.end());
        return V3_OK;
    };
    return t;
}();

}  // namespace tarnwick::host
