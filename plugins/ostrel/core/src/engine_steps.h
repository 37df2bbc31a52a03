#pragma once

// The steps of one engine frame, shared by the reference path (engine.cpp)
// and the fast path (engine_block.cpp) so both evaluate exactly the same
// operations in the same order. Private to the core.

#include <cmath>
#include <limits>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/float_ops.h"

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

/// Limits v to [-c, c]; a NaN passes through.
inline float clamp_to(float v, float c) {
    return v < -c ? -c : (v > c ? c : v);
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

OSTREL_ALWAYS_INLINE Engine::Sample4x Engine::signal_4x(SignalState& ch,
                                                        const SignalCoefficients& c,
                                                        float upsampled, ListenMode listen,
                                                        const FrameConstants& k) {
    using tarnwick::dsp::svf_tick;
    const float ceiling = k.ceiling;

    // Sub and its held peak envelope (updated before the room is taken, so
    // the room always includes the current sample).
    const float sub = ch.sub_lowpass.tick(c.split_lowpass, upsampled);
    update_envelope(ch, c, std::fabs(sub));

    // The top gets only the room the sub leaves below the ceiling.
    const float top = ch.top_highpass.tick(c.split_highpass, upsampled);
    const float room = room_left(ceiling, ch.sub_envelope);
    const float clipped_top = clip_top(top, room, k.soft);

    // Add back only the high-passed part of what the clip changed, so the
    // sub is never clipped here; then two high-passed safety passes.
    const float recombined = top + sub;
    const float corrected =
        recombined + svf_tick(c.split_highpass, ch.clip_correction, clipped_top - top);
    const float after_first_safety = corrected + svf_tick(c.split_highpass, ch.safety[0],
                                                          clamp_to(corrected, ceiling) - corrected);
    const float after_second_safety =
        after_first_safety + svf_tick(c.split_highpass, ch.safety[1],
                                      clamp_to(after_first_safety, ceiling) - after_first_safety);
    const float output = clamp_to(after_second_safety, ceiling);

    const float plain_clipped =
        knee_clip(recombined, k.plain_knee_start, k.plain_knee_width, ceiling);

    // The low band of what each clipper changed, for the meters.
    const float engine_change = ch.engine_change_lowpass.tick(c.split_lowpass, output - recombined);
    const float plain_change =
        ch.plain_change_lowpass.tick(c.split_lowpass, plain_clipped - recombined);

    float listened = output;
    switch (listen) {
        case ListenMode::Plain:
            listened = plain_clipped;
            break;
        case ListenMode::Delta:
            listened = output - recombined;
            break;
        case ListenMode::Normal:
            break;
    }
    return {listened, sub, room, engine_change, plain_change, std::fabs(top)};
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
    const Sample4x s = signal_4x(ch.signal, coefficients_, upsampled, listen, k);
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
