#pragma once

// The steps of one engine frame, shared by the reference path (engine.cpp)
// and the fast path (engine_block.cpp) so both evaluate exactly the same
// operations in the same order. Private to the core.

#include <cmath>
#include <limits>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/dsp/lanes.h"

namespace ostrel {
namespace engine_detail {

/// Two Butterworth sections make the Linkwitz-Riley split.
inline constexpr float SPLIT_Q = tarnwick::dsp::BUTTERWORTH_Q;
inline constexpr float LARGEST_FLOAT = std::numeric_limits<float>::max();
/// Below this knee width the clip is hard.
inline constexpr float HARD_KNEE_WIDTH = 1e-9f;
/// The bypass mix at which the output is exactly the dry line.
inline constexpr float FULLY_BYPASSED = 0.999999f;

/// The double tanh rounded to float (the reference), and the fast version
/// that gives the same float for every input (checked exhaustively).
struct ReferenceTanh {
    float operator()(float x) const { return tarnwick::dsp::tanh_f(x); }
};
struct FastTanh {
    float operator()(float x) const { return tarnwick::dsp::tanh_f_fast(x); }
};

/// Clip of |v| above `knee_start` into `limit`: hard when the knee is empty,
/// else a tanh bend that reaches `limit` asymptotically. Keeps the sign of v.
template <class Tanh = ReferenceTanh>
inline float knee_clip(float v, float knee_start, float knee_width, float limit) {
    using tarnwick::dsp::min_ignore_nan;
    const float magnitude_in = std::fabs(v);
    if (magnitude_in <= knee_start) return v;
    const float magnitude =
        knee_width <= HARD_KNEE_WIDTH
            ? limit
            : min_ignore_nan(
                  knee_start + knee_width * Tanh{}((magnitude_in - knee_start) / knee_width),
                  limit);
    return std::copysign(magnitude, v);
}

/// Limits v to [-c, c] (lane by lane); a NaN passes through.
template <class V>
inline V clamp_to(V v, V c) {
    return tarnwick::dsp::clamp_symmetric(v, c);
}

inline float mean_square_step(float mean_square, float k, float v) {
    return mean_square + k * (v * v - mean_square);
}

/// A frame's history entry before its four values are folded in.
inline HistoryEntry empty_history_entry() {
    return {LARGEST_FLOAT, -LARGEST_FLOAT, 0.0f, 0.0f};
}

}  // namespace engine_detail

using namespace engine_detail;

inline Engine::FrameConstants Engine::advance_glides() {
    drive_gain_ = drive_gain_ + gain_coefficient_ * (drive_target_ - drive_gain_);
    ceiling_gain_ = ceiling_gain_ + gain_coefficient_ * (ceiling_target_ - ceiling_gain_);

    // In single precision the glide stalls short of its target once a step is
    // below half an ulp; land on the target then, so a bypass really becomes
    // the clean delayed input.
    const float bypass_target = settings_.bypass ? 1.0f : 0.0f;
    const float mix = bypass_mix_ + bypass_coefficient_ * (bypass_target - bypass_mix_);
    bypass_mix_ = (mix == bypass_mix_ && mix != bypass_target) ? bypass_target : mix;

    const float c = ceiling_gain_;
    const float soft = soft_fraction_;
    const float plain_knee_start = c * (1.0f - soft);
    return FrameConstants{c, soft, plain_knee_start, c - plain_knee_start,
                          OVERSHOOT_FLOOR_FRACTION * c};
}

inline float Engine::drive_input(float gain, float x) {
    const float driven = gain * x;
    meters_.input_peak = tarnwick::dsp::max_ignore_nan(meters_.input_peak, std::fabs(driven));
    return driven;
}

/// Inlined into both paths so the fast path keeps its local states in registers.
#if defined(__GNUC__)
#define OSTREL_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define OSTREL_ALWAYS_INLINE inline
#endif

/// The sub's held peak envelope after one more sub value.
OSTREL_ALWAYS_INLINE void update_envelope(SignalState& ch, const SignalCoefficients& c,
                                          float sub_magnitude) {
    if (sub_magnitude >= ch.sub_envelope) {
        ch.sub_envelope = sub_magnitude;
        ch.hold_counter = c.hold_length;
    } else if (ch.hold_counter > 0) {
        --ch.hold_counter;
    } else {
        ch.sub_envelope = tarnwick::dsp::max_ignore_nan(sub_magnitude, ch.sub_envelope * c.release);
    }
}

/// The room the sub's envelope leaves below the ceiling.
OSTREL_ALWAYS_INLINE float room_left(float ceiling, float sub_envelope) {
    return tarnwick::dsp::max_ignore_nan(ceiling - sub_envelope, 0.0f);
}

/// The top clipped into the room, with the Soft knee.
template <class Tanh = ReferenceTanh>
OSTREL_ALWAYS_INLINE float clip_top(float top, float room, float soft) {
    const float knee_start = (1.0f - soft) * room;
    const float knee_width = room - knee_start;
    return knee_clip<Tanh>(top, knee_start, knee_width, room);
}

template <class V>
Engine::FilterCoefficients<V> Engine::filter_coefficients(const SignalCoefficients& c) {
    using Pair = tarnwick::dsp::Lr4Pair<V>;
    const tarnwick::dsp::SvfCoefficients& high = c.split_highpass;
    return {Pair::coefficients(c.split_lowpass, high),
            Pair::coefficients(c.split_lowpass, c.split_lowpass),
            {high.a1, high.a2, high.a3, high.m0, high.m1, high.m2}};
}

/// What the listen selector picks: the output, the plain clipper's, or what
/// the engine took away (the delta).
template <class V>
OSTREL_ALWAYS_INLINE V listened_signal(ListenMode listen, V output, V plain_clipped, V recombined) {
    switch (listen) {
        case ListenMode::Plain:
            return plain_clipped;
        case ListenMode::Delta:
            return output - recombined;
        case ListenMode::Normal:
            break;
    }
    return output;
}

/// Each channel lane has its envelope in `envelopes` (a lane without a
/// channel has none and gets silence). Reads and writes only `f` and the
/// envelopes, so a caller may hand it local copies. The envelope and the
/// clips run lane by lane, everything else on whole values.
template <class V, class Tanh>
OSTREL_ALWAYS_INLINE std::array<Engine::Sample4x, tarnwick::dsp::Lanes<V>::channels>
Engine::signal_4x(SignalFilters<V>& f, SignalState* const* envelopes, const SignalCoefficients& c,
                  const FilterCoefficients<V>& filters, V upsampled, ListenMode listen,
                  const FrameConstants& k) {
    using tarnwick::dsp::svf_tick;
    using L = tarnwick::dsp::Lanes<V>;
    const V ceiling(k.ceiling);
    const auto& highpass = filters.highpass;

    // The sub and the top, then the sub's held peak envelope (updated before
    // the room is taken, so the room always includes the current sample) and
    // the top clipped into the room the sub leaves below the ceiling.
    const auto [sub, top] = f.split.tick(filters.split, upsampled, upsampled);
    const auto subs = L::split(sub), tops = L::split(top);
    std::array<float, L::count> rooms{}, clipped_tops{};
    for (std::size_t i = 0; i < L::channels; ++i) {
        if (envelopes[i] == nullptr) continue;
        update_envelope(*envelopes[i], c, std::fabs(subs[i]));
        rooms[i] = room_left(k.ceiling, envelopes[i]->sub_envelope);
        clipped_tops[i] = clip_top<Tanh>(tops[i], rooms[i], k.soft);
    }
    const V clipped_top = L::join(clipped_tops);

    // Add back only the high-passed part of what the clip changed, so the
    // sub is never clipped here; then two high-passed safety passes.
    const V recombined = top + sub;
    const V corrected = recombined + svf_tick(highpass, f.clip_correction, clipped_top - top);
    const V after_first_safety =
        corrected + svf_tick(highpass, f.safety[0], clamp_to(corrected, ceiling) - corrected);
    const V after_second_safety =
        after_first_safety +
        svf_tick(highpass, f.safety[1], clamp_to(after_first_safety, ceiling) - after_first_safety);
    const V output = clamp_to(after_second_safety, ceiling);

    // The plain clipper, for comparison and for listening.
    const auto recombined_lanes = L::split(recombined);
    std::array<float, L::count> plain_lanes{};
    for (std::size_t i = 0; i < L::channels; ++i) {
        if (envelopes[i] == nullptr) continue;
        plain_lanes[i] =
            knee_clip<Tanh>(recombined_lanes[i], k.plain_knee_start, k.plain_knee_width, k.ceiling);
    }
    const V plain_clipped = L::join(plain_lanes);

    // The low band of what each clipper changed, for the meters.
    const auto [engine_change, plain_change] =
        f.change.tick(filters.change, output - recombined, plain_clipped - recombined);

    const V listened = listened_signal(listen, output, plain_clipped, recombined);
    const auto listened_lanes = L::split(listened), engine_changes = L::split(engine_change),
               plain_changes = L::split(plain_change);
    std::array<Sample4x, L::channels> samples;
    for (std::size_t i = 0; i < L::channels; ++i) {
        samples[i] = {listened_lanes[i], subs[i],          rooms[i],
                      engine_changes[i], plain_changes[i], std::fabs(tops[i])};
    }
    return samples;
}

inline void Engine::meter_4x(const Sample4x& s, const FrameConstants& k, HistoryEntry* history) {
    using tarnwick::dsp::max_ignore_nan;
    using tarnwick::dsp::min_ignore_nan;
    const float ms = mean_square_coefficient_;
    meters_.engine_change_mean_square =
        mean_square_step(meters_.engine_change_mean_square, ms, s.engine_change);
    meters_.plain_change_mean_square =
        mean_square_step(meters_.plain_change_mean_square, ms, s.plain_change);
    meters_.sub_mean_square = mean_square_step(meters_.sub_mean_square, ms, s.sub);
    meters_.sub_peak = max_ignore_nan(meters_.sub_peak, std::fabs(s.sub));
    if (s.top_magnitude > s.room) {
        meters_.top_overshoot = max_ignore_nan(
            meters_.top_overshoot, s.top_magnitude / max_ignore_nan(s.room, k.overshoot_floor));
    }
    if (history != nullptr) {
        history->minimum = min_ignore_nan(history->minimum, s.listened);
        history->maximum = max_ignore_nan(history->maximum, s.listened);
        history->sub = s.sub;
        history->room = s.room;
    }
}

inline float Engine::nonlinear_4x(ChannelState& ch, float upsampled, ListenMode listen,
                                  const FrameConstants& k, HistoryEntry* history) {
    SignalState* const envelope[] = {&ch.signal};
    const Sample4x s = signal_4x<float, ReferenceTanh>(ch.signal, envelope, coefficients_,
                                                       filter_coefficients<float>(coefficients_),
                                                       upsampled, listen, k)[0];
    meter_4x(s, k, history);
    return s.listened;
}

inline float Engine::finish_channel(ChannelState& ch, float downsampled, float x, ListenMode listen,
                                    const FrameConstants& k, float bypass_mix) {
    const float ceiling = k.ceiling;
    if (listen != ListenMode::Delta && std::fabs(downsampled) > ceiling) {
        meters_.safety_overshoot = tarnwick::dsp::max_ignore_nan(meters_.safety_overshoot,
                                                                 std::fabs(downsampled) / ceiling);
        downsampled = clamp_to(downsampled, ceiling);
    }

    // The dry line: read the input of LATENCY_SAMPLES frames ago, then store this one.
    const float dry = ch.dry_delay[(dry_write_index_ + 1) % DRY_DELAY_LENGTH];
    ch.dry_delay[dry_write_index_] = x;

    const float out =
        bypass_mix >= FULLY_BYPASSED ? dry : downsampled + (dry - downsampled) * bypass_mix;
    meters_.output_peak = tarnwick::dsp::max_ignore_nan(meters_.output_peak, std::fabs(out));
    return out;
}

inline void Engine::end_frame(const HistoryEntry& history) {
    dry_write_index_ = (dry_write_index_ + 1) % DRY_DELAY_LENGTH;
    history_[history_write_index_] = history;
    history_write_index_ = (history_write_index_ + 1) % HISTORY_LENGTH;
}

}  // namespace ostrel
