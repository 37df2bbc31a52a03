#pragma once

// What the audio thread shares with the editor: the meter queue and the
// listen mode. Only lock-free structures.

#include <atomic>
#include <cstdint>

#include "latest_record.h"
#include "ostrel/core/listen_mode.h"
#include "ostrel/core/meter_snapshot.h"
#include "ostrel/instance/host_readings.h"

namespace ostrel {

struct SharedState {
    /// The audio thread publishes, the editor takes the newest record.
    LatestRecord<MeterSnapshot> meters;
    /// The same records' readings for the host's strip picture (its own
    /// reader), published when the history changed.
    LatestRecord<StripHistory> strip;
    /// The editor's listen choice; honoured only while the editor window shows.
    std::atomic<std::uint8_t> listen{static_cast<std::uint8_t>(ListenMode::Normal)};
    /// Blocks the audio thread ran (wrapping): the editor sees audio arrive
    /// by it moving, and its end by it standing still.
    std::atomic<std::uint32_t> blocks_processed{0};
    /// The host stopped processing (or never started): the meters rest.
    std::atomic<bool> audio_stopped{true};
};

}  // namespace ostrel
