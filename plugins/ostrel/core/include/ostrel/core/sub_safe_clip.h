#pragma once

// The sub-safe clip: one 4x sample of the driven signal split into sub and
// top, the sub's held peak leaving the top its room below the ceiling, the
// top clipped into that room with the Soft knee, the clip's correction and
// two safety passes, and a plain clipper beside it for comparison. Written
// over the value type: a float (one channel) or tarnwick::dsp::F32x4 (the
// channels in lanes), the same operations in the same order either way.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "ostrel/core/listen_mode.h"
#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/dsp/lanes.h"
#include "tarnwick/dsp/svf.h"
#include "tarnwick/dsp/svf_lanes.h"
#include "tarnwick/dsp/tanh_lanes.h"

namespace ostrel {

/// The clip's filters, for the channels in V's lanes (a float: one channel).
template <class V>
struct SignalFilters {
    /// The sub (low-pass) and the top (high-pass) of the driven input.
    tarnwick::dsp::Lr4Pair<V> split{};
    tarnwick::dsp::SvfStateOf<V> clip_correction{};
    std::array<tarnwick::dsp::SvfStateOf<V>, 2> safety{};  ///< two separate passes, not a band
    /// The low bands of what the engine and the plain clipper changed.
    tarnwick::dsp::Lr4Pair<V> change{};
};

/// Calls `visit` with the same filter (a band pair or a single stage) of each
/// of `sets`, for every filter of the clip, in one fixed order.
template <class Visit, class... Sets>
void for_each_filter(Visit&& visit, Sets&... sets) {
    visit(sets.split...);
    visit(sets.clip_correction...);
    visit(sets.safety[0]...);
    visit(sets.safety[1]...);
    visit(sets.change...);
}

/// What the clip of one channel carries from sample to sample: filter
/// states, the sub's envelope and its hold.
struct SignalState : SignalFilters<float> {
    std::uint64_t hold_counter = 0;
    float sub_envelope = 0.0f;
};

/// The clip's constants between settings changes.
struct SignalCoefficients {
    tarnwick::dsp::SvfCoefficients split_lowpass{};
    tarnwick::dsp::SvfCoefficients split_highpass{};
    std::uint64_t hold_length = 0;
    float release = 0.0f;
};

/// The same coefficients in the form the clip takes them, for V's lanes.
template <class V>
struct FilterCoefficients {
    typename tarnwick::dsp::Lr4Pair<V>::Coefficients split;
    typename tarnwick::dsp::Lr4Pair<V>::Coefficients change;
    tarnwick::dsp::SvfCoefficientsOf<V> highpass;

    static FilterCoefficients of(const SignalCoefficients& c) {
        using Pair = tarnwick::dsp::Lr4Pair<V>;
        const tarnwick::dsp::SvfCoefficients& high = c.split_highpass;
        return {Pair::coefficients(c.split_lowpass, high),
                Pair::coefficients(c.split_lowpass, c.split_lowpass),
                {high.a1, high.a2, high.a3, high.m0, high.m1, high.m2}};
    }
};

/// A frame's values shared by the channels (the glides move them per frame).
struct FrameConstants {
    float ceiling;
    float soft;
    float plain_knee_start;
    float plain_knee_width;
    float overshoot_floor;
};

/// What one 4x sample of one channel gives the meters and the scope.
struct Sample4x {
    float listened;
    float sub;
    float room;
    float engine_change;
    float plain_change;
    float top_magnitude;
};

/// The double tanh rounded to float (the reference), and the fast version
/// that gives the same float for every input (checked exhaustively).
struct ReferenceTanh {
    float operator()(float x) const { return tarnwick::dsp::tanh_f(x); }
};
struct FastTanh {
    float operator()(float x) const { return tarnwick::dsp::tanh_f_fast(x); }
    /// In the lanes `wanted` sets, four at once.
    tarnwick::dsp::F32x4 operator()(tarnwick::dsp::F32x4 x, tarnwick::dsp::F32x4 wanted) const {
        return tarnwick::dsp::tanh_f_fast(x, wanted);
    }
};

/// Two Butterworth sections make the Linkwitz-Riley split.
inline constexpr float SPLIT_Q = tarnwick::dsp::BUTTERWORTH_Q;
/// Below this knee width the clip is hard.
inline constexpr float HARD_KNEE_WIDTH = 1e-9f;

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

/// The magnitudes of knee_clip's soft lanes (`bends` set) as the scalar
/// form computes them, with Tanh's four-lane form; `limit` in the others.
template <class Tanh>
[[gnu::noinline]] tarnwick::dsp::F32x4 soft_knee_magnitudes(tarnwick::dsp::F32x4 magnitude_in,
                                                            tarnwick::dsp::F32x4 knee_start,
                                                            tarnwick::dsp::F32x4 knee_width,
                                                            tarnwick::dsp::F32x4 limit,
                                                            tarnwick::dsp::F32x4 bends) {
    const tarnwick::dsp::F32x4 t = Tanh{}((magnitude_in - knee_start) / knee_width, bends);
    return select(bends, tarnwick::dsp::min_ignore_nan(knee_start + knee_width * t, limit), limit);
}

/// knee_clip for four values side by side, each lane the float the scalar
/// form gives: the hard and the untouched lanes at once, a soft knee's bend
/// (its tanh) lane by lane.
template <class Tanh = ReferenceTanh>
[[gnu::always_inline]] inline tarnwick::dsp::F32x4 knee_clip(tarnwick::dsp::F32x4 v,
                                                             tarnwick::dsp::F32x4 knee_start,
                                                             tarnwick::dsp::F32x4 knee_width,
                                                             tarnwick::dsp::F32x4 limit) {
    using tarnwick::dsp::F32x4;
    const F32x4 magnitude_in = abs(v);
    const F32x4 untouched = less_equal(magnitude_in, knee_start);
    const F32x4 hard = less_equal(knee_width, F32x4(HARD_KNEE_WIDTH));
    const F32x4 soft = and_not(F32x4::all_set(), untouched | hard);
    const F32x4 magnitude =
        any(soft) ? soft_knee_magnitudes<Tanh>(magnitude_in, knee_start, knee_width, limit, soft)
                  : limit;
    return select(untouched, v, copysign(magnitude, v));
}

/// The sub's held peak envelope after one more sub value.
[[gnu::always_inline]] inline void update_envelope(SignalState& ch, const SignalCoefficients& c,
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
[[gnu::always_inline]] inline float room_left(float ceiling, float sub_envelope) {
    return tarnwick::dsp::max_ignore_nan(ceiling - sub_envelope, 0.0f);
}

/// The top clipped into the room, with the Soft knee (a float, or four side
/// by side).
template <class Tanh = ReferenceTanh, class V>
[[gnu::always_inline]] inline V clip_top(V top, V room, V soft) {
    const V knee_start = (V(1.0f) - soft) * room;
    const V knee_width = room - knee_start;
    return knee_clip<Tanh>(top, knee_start, knee_width, room);
}

/// What the listen selector picks: the output, the plain clipper's, or what
/// the engine took away (the delta).
template <class V>
[[gnu::always_inline]] inline V listened_signal(ListenMode listen, V output, V plain_clipped,
                                                V recombined) {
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

/// One 4x sample of the channels in V's lanes through split, envelope and
/// clips. Each channel lane has its envelope in `envelopes` (a lane without
/// a channel has none and gets silence). Reads and writes only `f` and the
/// envelopes, so a caller may hand it local copies. The envelope and the
/// clips run lane by lane, everything else on whole values.
template <class V, class Tanh>
[[gnu::always_inline]] inline std::array<Sample4x, tarnwick::dsp::Lanes<V>::channels> sub_safe_clip(
    SignalFilters<V>& f, SignalState* const* envelopes, const SignalCoefficients& c,
    const FilterCoefficients<V>& filters, V upsampled, ListenMode listen, const FrameConstants& k) {
    using tarnwick::dsp::clamp_symmetric;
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
        corrected +
        svf_tick(highpass, f.safety[0], clamp_symmetric(corrected, ceiling) - corrected);
    const V after_second_safety =
        after_first_safety +
        svf_tick(highpass, f.safety[1],
                 clamp_symmetric(after_first_safety, ceiling) - after_first_safety);
    const V output = clamp_symmetric(after_second_safety, ceiling);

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

}  // namespace ostrel
