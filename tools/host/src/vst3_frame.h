#pragma once

// The host's side of an open VST3 view: IPlugFrame (resize requests granted
// through a callback) and, for Linux views, Linux::IRunLoop (timers and fd
// watches, served by tick(), as a host's main loop does).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tarnwick/vst3/com.h"

namespace tarnwick::host {

class Vst3Frame {
  public:
    /// `resize(width, height)` resizes the host's window before the view is told.
    explicit Vst3Frame(std::function<void(std::uint32_t, std::uint32_t)> resize)
        : resize_(std::move(resize)) {}
    v3_plugin_frame** frame() { return reinterpret_cast<v3_plugin_frame**>(&frame_face_); }

    /// One turn of the main loop: readable fds, then due timers.
    void tick();
    std::size_t timer_count() const { return timers_.size(); }
    std::size_t watch_count() const { return watches_.size(); }
    int resize_requests = 0;

  private:
    struct FrameTable : v3_funknown {
        v3_plugin_frame frame;
    };
    struct LoopTable : v3_funknown {
        v3_run_loop loop;
    };
    using FrameInterface = tarnwick::vst3::Interface<Vst3Frame, FrameTable>;
    using LoopInterface = tarnwick::vst3::Interface<Vst3Frame, LoopTable>;
    struct Watch {
        v3_event_handler** handler;
        int fd;
    };
    static v3_result V3_API query(void* self, const v3_tuid iid, void** obj);
    template <class Table>
    static void unknown(Table& t) {
        t.query_interface = &query;
        t.ref = [](void*) -> std::uint32_t { return 1; };
        t.unref = [](void*) -> std::uint32_t { return 1; };
    }
    static const FrameTable FRAME_TABLE;
    static const LoopTable LOOP_TABLE;

    std::function<void(std::uint32_t, std::uint32_t)> resize_;
    FrameInterface frame_face_{&FRAME_TABLE, this};
    LoopInterface loop_face_{&LOOP_TABLE, this};
    std::vector<v3_timer_handler**> timers_;
    std::vector<Watch> watches_;
};

}  // namespace tarnwick::host
