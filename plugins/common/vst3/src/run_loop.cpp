#include "tarnwick/vst3/run_loop.h"

namespace tarnwick::vst3 {

// The host holds references to our interfaces while they are registered; the
// client itself lives as long as its owner (the view), which unregisters
// before it goes, so the counts are not needed to free it.
const v3_timer_handler_cpp RunLoopClient::TIMER_TABLE = [] {
    v3_timer_handler_cpp t{};
    t.query_interface = &RunLoopClient::query_interface;
    t.ref = &RunLoopClient::ref;
    t.unref = &RunLoopClient::unref;
    t.timer.on_timer = [](void* self) {
        RunLoopClient& c = TimerInterface::of(self);
        if (c.on_timer_) c.on_timer_();
    };
    return t;
}();

const v3_event_handler_cpp RunLoopClient::EVENT_TABLE = [] {
    v3_event_handler_cpp t{};
    t.query_interface = &RunLoopClient::query_interface;
    t.ref = &RunLoopClient::ref;
    t.unref = &RunLoopClient::unref;
    t.handler.on_fd_is_set = [](void* self, int) {
        RunLoopClient& c = EventInterface::of(self);
        if (c.on_fd_) c.on_fd_();
    };
    return t;
}();

v3_result V3_API RunLoopClient::query_interface(void* self, const v3_tuid iid, void** obj) {
    // Both interfaces start with the owner pointer at the same place.
    RunLoopClient& c = TimerInterface::of(self);
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_timer_handler_iid)) {
        *obj = c.timer_face_.as_interface();
        return V3_OK;
    }
    if (same_iid(iid, v3_event_handler_iid)) {
        *obj = c.event_face_.as_interface();
        return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

std::uint32_t V3_API RunLoopClient::ref(void*) {
    return 1;
}

std::uint32_t V3_API RunLoopClient::unref(void*) {
    return 1;
}

RunLoopClient::RunLoopClient(void* frame, std::function<void()> on_timer,
                             std::function<void()> on_fd)
    : loop_(query<v3_run_loop>(frame, v3_run_loop_iid)),
      on_timer_(std::move(on_timer)),
      on_fd_(std::move(on_fd)) {}

RunLoopClient::~RunLoopClient() {
    stop();
    release(loop_);
}

bool RunLoopClient::start_timer(std::uint64_t period_ms) {
    if (loop_ == nullptr || timer_registered_) return false;
    auto** handler = reinterpret_cast<v3_timer_handler**>(timer_face_.as_interface());
    timer_registered_ = v3_cpp_obj(loop_)->register_timer(loop_, handler, period_ms) == V3_OK;
    return timer_registered_;
}

bool RunLoopClient::watch(int fd) {
    if (loop_ == nullptr || watching_ || fd < 0) return false;
    auto** handler = reinterpret_cast<v3_event_handler**>(event_face_.as_interface());
    watching_ = v3_cpp_obj(loop_)->register_event_handler(loop_, handler, fd) == V3_OK;
    return watching_;
}

void RunLoopClient::stop() {
    if (loop_ == nullptr) return;
    if (timer_registered_) {
        auto** handler = reinterpret_cast<v3_timer_handler**>(timer_face_.as_interface());
        v3_cpp_obj(loop_)->unregister_timer(loop_, handler);
        timer_registered_ = false;
    }
    if (watching_) {
        auto** handler = reinterpret_cast<v3_event_handler**>(event_face_.as_interface());
        v3_cpp_obj(loop_)->unregister_event_handler(loop_, handler);
        watching_ = false;
    }
}

}  // namespace tarnwick::vst3
