#pragma once

// What a host shows of Ostrel's meters on its own surfaces (LV2 output
// ports, a CLAP gain-reduction meter, Ardour's mixer strip): the newest meter
// record's readings, and a short history of them for the strip's picture.
// Plain data, copied whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ostrel/core/meter_snapshot.h"

namespace ostrel {

/// One meter record's readings, as the editor's status panel reads them.
struct HostReadings {
    /// How far the top was clipped into its room (dB); 0 when it was not.
    float top_clip_db = 0.0f;
    /// The low band of the engine's change beside the sub (dB); 0 while no
    /// sub plays (then `low_end_known` is false).
    float low_end_change_db = 0.0f;
    bool low_end_known = false;
    /// The sub's peak (dBFS) and the room it leaves below the ceiling (dB).
    float sub_peak_db = SILENT_PEAK_DB;
    float room_db = 0.0f;
    /// Input (after Drive) and output peak (dBFS).
    float in_peak_db = SILENT_PEAK_DB;
    float out_peak_db = SILENT_PEAK_DB;

    friend bool operator==(const HostReadings&, const HostReadings&) = default;
};
static_assert(std::is_trivially_copyable_v<HostReadings>);

/// The readings of a meter record (the room from the record's ceiling).
HostReadings host_readings_of(const MeterSnapshot& snapshot);

/// What the host's strip picture shows of one record.
struct StripReading {
    float top_clip_db = 0.0f;
    float low_end_change_db = 0.0f;
    bool low_end_known = false;

    static StripReading of(const HostReadings& r) {
        return {r.top_clip_db, r.low_end_change_db, r.low_end_known};
    }
    friend bool operator==(const StripReading&, const StripReading&) = default;
};

/// The newest records as the strip shows them, for a picture of the last
/// few seconds.
struct StripHistory {
    /// Records kept: over four seconds at the meter rate, wider than a
    /// mixer strip's picture.
    static constexpr std::size_t LENGTH = 128;
    /// Oldest first; entries before the first record read at rest.
    std::array<StripReading, LENGTH> entries{};

    const StripReading& newest() const { return entries[LENGTH - 1]; }
    /// The oldest entry leaves, `latest` comes in; whether the picture
    /// changed (a history of equal entries stays the same).
    bool push(const StripReading& latest);
};
static_assert(std::is_trivially_copyable_v<StripHistory>);

}  // namespace ostrel
