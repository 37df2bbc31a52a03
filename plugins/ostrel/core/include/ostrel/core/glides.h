#pragma once

// The gains that glide to their settings frame by frame (drive and ceiling,
// one-pole), and the bypass mix that glides to the dry line and lands on it.

#include <bit>
#include <cstdint>

#include "ostrel/core/sub_safe_clip.h"

namespace ostrel {

/// Overshoots smaller than this fraction of the ceiling are not counted.
inline constexpr float OVERSHOOT_FLOOR_FRACTION = 0.001f;

struct Glides {
    float drive_gain = 1.0f;
    float ceiling_gain = 1.0f;
    float bypass_mix = 0.0f;
    float drive_target = 1.0f;
    float ceiling_target = 1.0f;
    float gain_coefficient = 0.0f;
    float bypass_coefficient = 0.0f;

    /// The gains and the mix at their targets at once.
    void land(bool bypass) {
        drive_gain = drive_target;
        ceiling_gain = ceiling_target;
        bypass_mix = bypass ? 1.0f : 0.0f;
    }

    /// Whether the moving values are bit for bit those of `before`: then
    /// advance() left them where they were (on their targets, or stalled an
    /// ulp short), and every later frame gives the same values again.
    bool same_place_as(const Glides& before) const {
        const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
        return bits(drive_gain) == bits(before.drive_gain) &&
               bits(ceiling_gain) == bits(before.ceiling_gain) &&
               bits(bypass_mix) == bits(before.bypass_mix);
    }

    /// Moves every glide one frame on; the frame's constants for the clip.
    FrameConstants advance(bool bypass, float soft) {
        drive_gain = drive_gain + gain_coefficient * (drive_target - drive_gain);
        ceiling_gain = ceiling_gain + gain_coefficient * (ceiling_target - ceiling_gain);

        // In single precision the glide stalls short of its target once a step
        // is below half an ulp; land on the target then, so a bypass really
        // becomes the clean delayed input.
        const float bypass_target = bypass ? 1.0f : 0.0f;
        const float mix = bypass_mix + bypass_coefficient * (bypass_target - bypass_mix);
        bypass_mix = (mix == bypass_mix && mix != bypass_target) ? bypass_target : mix;

        const float c = ceiling_gain;
        const float plain_knee_start = c * (1.0f - soft);
        return FrameConstants{c, soft, plain_knee_start, c - plain_knee_start,
                              OVERSHOOT_FLOOR_FRACTION * c};
    }
};

}  // namespace ostrel
