#pragma once

// On Linux a VST3 view gets its timer and its file-descriptor watch from the
// host's run loop (queried from the plug-in frame); there is no other
// main-thread tick. A RunLoopClient is the object the host calls back.

#include <cstdint>
#include <functional>

#include "tarnwick/vst3/com.h"

namespace tarnwick::vst3 {

class RunLoopClient {
  public:
    /// A client of `loop` (null when the host has none: then nothing runs).
    RunLoopClient(void* frame, std::function<void()> on_timer, std::function<void()> on_fd);
    ~RunLoopClient();
    RunLoopClient(const RunLoopClient&) = delete;
    RunLoopClient& operator=(const RunLoopClient&) = delete;

    bool has_run_loop() const { return loop_ != nullptr; }
    bool start_timer(std::uint64_t period_ms);
    bool watch(int fd);
    /// Unregisters the timer and the watch.
    void stop();

  private:
    using TimerInterface = Interface<RunLoopClient, v3_timer_handler_cpp>;
    using EventInterface = Interface<RunLoopClient, v3_event_handler_cpp>;
    static const v3_timer_handler_cpp TIMER_TABLE;
    static const v3_event_handler_cpp EVENT_TABLE;
    static v3_result V3_API query_interface(void* self, const v3_tuid iid, void** obj);
    static std::uint32_t V3_API ref(void* self);
    static std::uint32_t V3_API unref(void* self);

    TimerInterface timer_face_{&TIMER_TABLE, this};
    EventInterface event_face_{&EVENT_TABLE, this};
    v3_run_loop** loop_ = nullptr;
    std::function<void()> on_timer_;
    std::function<void()> on_fd_;
    bool timer_registered_ = false;
    bool watching_ = false;
};

}  // namespace tarnwick::vst3
