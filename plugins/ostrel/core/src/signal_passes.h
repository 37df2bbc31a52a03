#pragma once

// The pieces of the fast path's signal passes that the stereo and the mono
// layout share. Each keeps its values in the caller's locals (small structs
// the compiler holds in registers) and does the reference's operations in
// the reference's order. Private to the core.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>

#include "engine_steps.h"
#include "ostrel/core/signal_chunk.h"
#include "tarnwick/dsp/svf_lanes.h"

namespace ostrel::signal_passes {

using tarnwick::dsp::F32x4;
using Constants = std::array<FrameConstants, SignalChunk::FRAMES>;
using Listened = std::array<std::array<std::array<float, 4>, SignalChunk::FRAMES>, 2>;

/// Where one register holds several stages of a cascade: a later stage's
/// lag behind the stage that feeds it, in samples.
constexpr std::size_t LAG = 2;

/// The stage each lane holds: a pair of two-stage filters, or a cascade of
/// three stages.
using LaneStages = std::array<std::size_t, 4>;
constexpr LaneStages PAIRS = {0, 0, 1, 1};
constexpr LaneStages CASCADE = {0, 1, 2, 3};

/// In step s of a pass whose stage k takes sample s - LAG k: the lanes with
/// a sample (the others keep their filter's state).
inline F32x4 lanes_with_samples(std::size_t s, std::size_t samples, const LaneStages& stages) {
    std::array<float, 4> mask{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t lag = LAG * stages[i];
        mask[i] = std::bit_cast<float>(s >= lag && s - lag < samples ? 0xFFFFFFFFu : 0u);
    }
    return F32x4::of(mask);
}

/// The sub's held peak after one sample: update_envelope's steps, on locals.
[[gnu::always_inline]] inline void envelope_step(const SignalCoefficients& cf, float& value,
                                                 std::uint64_t& hold, float sub_magnitude) {
    if (sub_magnitude >= value) {
        value = sub_magnitude;
        hold = cf.hold_length;
    } else if (hold > 0) {
        --hold;
    } else {
        value = tarnwick::dsp::max_ignore_nan(sub_magnitude, value * cf.release);
    }
}

/// What a frame's clips leave for a mono engine's peaks: the left channel's
/// four samples side by side.
struct ClippedFrame {
    F32x4 sub;
    F32x4 top_magnitude;
    F32x4 room;
};

/// Frame f's four samples of each channel side by side: the room, the top
/// clipped into it, the plain clipper; then both channels of a sample side
/// by side again for what follows (a mono engine's right lanes hold zeros).
/// A stereo engine's peaks take |top| and the room sample by sample, a mono
/// engine's take the frame's four at once.
template <std::size_t CHANNELS>
[[gnu::always_inline]] inline ClippedFrame clip_frame(SignalChunk& chunk, const FrameConstants& k,
                                                      F32x4 soft, std::size_t f) {
    using tarnwick::dsp::max_ignore_nan;
    const std::size_t n = 4 * f;
    F32x4 sub[2] = {F32x4::load(chunk.split[n].data()), F32x4::load(chunk.split[n + 1].data())};
    F32x4 top[2] = {F32x4::load(chunk.split[n + 2].data()), F32x4::load(chunk.split[n + 3].data())};
    transpose(sub[0], sub[1], top[0], top[1]);  // now sub L, sub R, top L, top R
    F32x4 room[2] = {F32x4(0.0f), F32x4(0.0f)}, clip[2] = {F32x4(0.0f), F32x4(0.0f)},
          plain[2] = {F32x4(0.0f), F32x4(0.0f)}, recombined[2] = {F32x4(0.0f), F32x4(0.0f)},
          top_magnitude[2];
    for (std::size_t c = 0; c < CHANNELS; ++c) {
        recombined[c] = top[c] + sub[c];
        top_magnitude[c] = abs(top[c]);
        const F32x4 ceiling(k.ceiling);
        room[c] = max_ignore_nan(ceiling - F32x4::load(&chunk.envelope[c][n]), F32x4(0.0f));
        room[c].store(&chunk.room[c][n]);
        clip[c] = clip_top<FastTanh>(top[c], room[c], soft) - top[c];
        plain[c] = knee_clip<FastTanh>(recombined[c], F32x4(k.plain_knee_start),
                                       F32x4(k.plain_knee_width), ceiling);
    }
    const auto pairs = [n](F32x4 l, F32x4 r, SignalChunk::PerSample<2>& to) {
        interleave_low(l, r).store(to[n].data());       // samples n and n + 1
        interleave_high(l, r).store(to[n + 2].data());  // n + 2 and n + 3
    };
    if constexpr (CHANNELS == 2) {
        pairs(room[0], room[1], chunk.room_pair);
        pairs(top_magnitude[0], top_magnitude[1], chunk.top_pair);
    }
    pairs(clip[0], clip[1], chunk.clip);
    pairs(recombined[0], recombined[1], chunk.recombined);
    pairs(plain[0], plain[1], chunk.plain);
    return {sub[0], top_magnitude[0], room[0]};
}

/// The meters over a chunk: the sub's peak and the top's overshoot, whose
/// order does not matter, as running maxima side by side (a stereo engine's
/// channels, or a mono engine's four samples of a frame); the three running
/// means side by side, in the reference's order (the left channel's four
/// values, then the right's, frame after frame).
struct ChunkMeters {
    EngineMeters meters;
    F32x4 coefficient;
    F32x4 mean_squares;
    F32x4 sub_peak;
    F32x4 top_overshoot;

    static ChunkMeters of(const EngineMeters& m, float mean_square_coefficient) {
        return {m, F32x4(mean_square_coefficient),
                F32x4::of({m.engine_change_mean_square, m.plain_change_mean_square,
                           m.sub_mean_square, 0.0f}),
                F32x4(m.sub_peak), F32x4(m.top_overshoot)};
    }

    /// The peaks of the values in the lanes: the sub, |top| and its room.
    [[gnu::always_inline]] void peaks(F32x4 sub, F32x4 top_magnitude, F32x4 room, float floor) {
        using tarnwick::dsp::raise_peak;
        sub_peak = raise_peak(sub_peak, abs(sub));
        const F32x4 ratio = top_magnitude / tarnwick::dsp::max_ignore_nan(room, F32x4(floor));
        // Where the top is within its room, +0: below any overshoot.
        top_overshoot = raise_peak(top_overshoot, greater(top_magnitude, room) & ratio);
    }

    /// Frame f's running means, its listened values and its scope entry.
    [[gnu::always_inline]] void frame(const SignalChunk& chunk, Listened& listened,
                                      HistoryEntry& entry, std::size_t f, std::size_t channels) {
        frame_means(chunk, f, channels);
        const std::size_t n = 4 * f;
        const auto heard = [&](std::size_t c) {
            return c < channels ? F32x4::of({chunk.listened[n][c], chunk.listened[n + 1][c],
                                             chunk.listened[n + 2][c], chunk.listened[n + 3][c]})
                                : F32x4(0.0f);
        };
        frame_outputs(heard(0), heard(1), chunk, listened, entry, f, channels);
    }

    /// Frame f's values into the running means: the left channel's four
    /// samples, then the right's.
    [[gnu::always_inline]] void frame_means(const SignalChunk& chunk, std::size_t f,
                                            std::size_t channels) {
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t j = 0; j < 4; ++j) {
                const F32x4 v = F32x4::load(chunk.meter[4 * f + j][c].data());
                mean_squares = mean_squares + coefficient * (v * v - mean_squares);
            }
        }
    }

    /// Frame f's listened values, each channel's four samples side by side,
    /// and its scope entry.
    [[gnu::always_inline]] static void frame_outputs(F32x4 left, F32x4 right,
                                                     const SignalChunk& chunk, Listened& listened,
                                                     HistoryEntry& entry, std::size_t f,
                                                     std::size_t channels) {
        left.store(listened[0][f].data());
        if (channels == 2) right.store(listened[1][f].data());
        // min_ignore_nan and max_ignore_nan for running values that start
        // finite and so are never a NaN: a NaN sample compares false and
        // changes nothing.
        entry = ScopeHistory::start_frame();
        for (const float l : left.lanes()) {
            entry.minimum = l < entry.minimum ? l : entry.minimum;
            entry.maximum = tarnwick::dsp::raise_peak(entry.maximum, l);
        }
        entry.sub = chunk.split[4 * f + 3][0];
        entry.room = chunk.room[0][4 * f + 3];
    }

    /// The meters with the chunk counted in; the peaks from the first
    /// peak_lanes lanes.
    EngineMeters finished(std::size_t peak_lanes) const {
        EngineMeters m = meters;
        const auto means = mean_squares.lanes();
        m.engine_change_mean_square = means[0];
        m.plain_change_mean_square = means[1];
        m.sub_mean_square = means[2];
        const auto sub_peaks = sub_peak.lanes(), overshoots = top_overshoot.lanes();
        for (std::size_t i = 0; i < peak_lanes; ++i) {
            m.sub_peak = tarnwick::dsp::max_ignore_nan(m.sub_peak, sub_peaks[i]);
            m.top_overshoot = tarnwick::dsp::max_ignore_nan(m.top_overshoot, overshoots[i]);
        }
        return m;
    }
};

}  // namespace ostrel::signal_passes
