#pragma once

// What the engine measures between two meter records: peaks and overshoots
// (restarted with every record) and the running mean squares of the sub and
// of what each clipper changed in the low band.

#include <cmath>

#include "ostrel/core/meter_snapshot.h"
#include "ostrel/core/sub_safe_clip.h"
#include "tarnwick/dsp/float_ops.h"

namespace ostrel {

struct EngineMeters {
    float engine_change_mean_square = 0.0f;
    float plain_change_mean_square = 0.0f;
    float sub_mean_square = 0.0f;
    float input_peak = 0.0f;
    float output_peak = 0.0f;
    float sub_peak = 0.0f;
    float top_overshoot = 0.0f;
    float safety_overshoot = 0.0f;

    /// A driven input sample.
    void add_input(float driven) {
        input_peak = tarnwick::dsp::raise_peak(input_peak, std::fabs(driven));
    }

    /// One 4x sample of the clip; `k` the mean squares' one-pole coefficient.
    void add_4x(const Sample4x& s, const FrameConstants& frame, float k) {
        using tarnwick::dsp::max_ignore_nan;
        engine_change_mean_square = mean_square_step(engine_change_mean_square, k, s.engine_change);
        plain_change_mean_square = mean_square_step(plain_change_mean_square, k, s.plain_change);
        sub_mean_square = mean_square_step(sub_mean_square, k, s.sub);
        sub_peak = max_ignore_nan(sub_peak, std::fabs(s.sub));
        if (s.top_magnitude > s.room) {
            top_overshoot = max_ignore_nan(
                top_overshoot, s.top_magnitude / max_ignore_nan(s.room, frame.overshoot_floor));
        }
    }

    /// How far a downsampled output exceeded the ceiling (a ratio above 1).
    void add_safety_overshoot(float ratio) {
        safety_overshoot = tarnwick::dsp::raise_peak(safety_overshoot, ratio);
    }

    void add_output(float out) {
        output_peak = tarnwick::dsp::raise_peak(output_peak, std::fabs(out));
    }

    /// The record's readings; the peaks and overshoots start again.
    void take(MeterSnapshot& out);

    static float mean_square_step(float mean_square, float k, float v) {
        return mean_square + k * (v * v - mean_square);
    }
};

}  // namespace ostrel
