#pragma once

// What the audio thread shares with the editor: the meter queue and the
// listen mode. Only lock-free structures.

#include <atomic>
#include <cstdint>

#include "lib/listen_mode.h"
#include "lib/meter_snapshot.h"
#include "meter_queue.h"

namespace ostrel {

struct SharedState {
    /// Audio thread force-pushes, the editor pops; the oldest record is dropped when full.
    BoundedQueue<MeterSnapshot, 2> meters;
    /// The editor's listen choice; honoured only while the editor window shows.
    std::atomic<std::uint8_t> listen{static_cast<std::uint8_t>(ListenMode::Normal)};
};

}  // namespace ostrel
