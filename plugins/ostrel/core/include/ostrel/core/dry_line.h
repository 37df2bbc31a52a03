#pragma once

// The dry path of one channel: the input delayed by the latency, so a bypass
// and the delta line up with the processed signal; and the bypass mix
// between the two.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/core/meter_snapshot.h"
#include "tarnwick/dsp/subnormal_operand.h"

namespace ostrel {

/// Length of the dry delay line: one more than the latency.
inline constexpr std::size_t DRY_DELAY_LENGTH = LATENCY_SAMPLES + 1;
/// The bypass mix at which the output is exactly the dry line.
inline constexpr float FULLY_BYPASSED = 0.999999f;

struct DryLine {
    std::array<float, DRY_DELAY_LENGTH> samples{};

    /// The input of LATENCY_SAMPLES frames ago; `x` is stored in its place
    /// for later (the engine moves one write position for all channels).
    float exchange(std::uint64_t write_index, float x) {
        const float dry = samples[(write_index + 1) % DRY_DELAY_LENGTH];
        samples[write_index] = x;
        return dry;
    }
    void clear() { samples.fill(0.0f); }
};

/// The processed signal crossfaded towards the dry one (an input sample,
/// which may be subnormal) by `mix` (0 to 1).
inline float crossfade_to_dry(float processed, float dry, float mix) {
    return mix >= FULLY_BYPASSED
               ? dry
               : processed + tarnwick::dsp::subtract_operand(dry, processed) * mix;
}

}  // namespace ostrel
