// The engine's fast path: frames in chunks, the oversampler's FIR stages with
// the chunk's frames in SIMD lanes, and every other step exactly as in
// process_frame, in the same order (the meters' running means see the left
// channel's four values, then the right's, frame after frame).

#include <algorithm>
#include <array>

#include "engine_steps.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OSTREL_SIGNAL_LANES 1
#endif

namespace ostrel {
namespace {

constexpr std::size_t CHUNK = tarnwick::dsp::Oversampler::MAX_BLOCK;
/// Below this many frames the FIR stages run frame by frame: filling the
/// lanes' histories would cost more than the lanes save.
constexpr std::uint32_t MIN_LANE_FRAMES = 8;

#ifdef OSTREL_SIGNAL_LANES

/// Four state-variable filter stages side by side, each with its own
/// coefficients; every lane evaluates svf_tick's expression in its order.
struct SvfLanes {
    __m128 a1, a2, a3, m0, m1, m2;
};
struct SvfLaneState {
    __m128 ic1eq, ic2eq;
};

SvfLanes lanes_of(const tarnwick::dsp::SvfCoefficients& a, const tarnwick::dsp::SvfCoefficients& b,
                  const tarnwick::dsp::SvfCoefficients& c,
                  const tarnwick::dsp::SvfCoefficients& d) {
    return {_mm_setr_ps(a.a1, b.a1, c.a1, d.a1), _mm_setr_ps(a.a2, b.a2, c.a2, d.a2),
            _mm_setr_ps(a.a3, b.a3, c.a3, d.a3), _mm_setr_ps(a.m0, b.m0, c.m0, d.m0),
            _mm_setr_ps(a.m1, b.m1, c.m1, d.m1), _mm_setr_ps(a.m2, b.m2, c.m2, d.m2)};
}

SvfLaneState state_of(const tarnwick::dsp::SvfState& a, const tarnwick::dsp::SvfState& b,
                      const tarnwick::dsp::SvfState& c, const tarnwick::dsp::SvfState& d) {
    return {_mm_setr_ps(a.ic1eq, b.ic1eq, c.ic1eq, d.ic1eq),
            _mm_setr_ps(a.ic2eq, b.ic2eq, c.ic2eq, d.ic2eq)};
}

void unpack(const SvfLaneState& s, tarnwick::dsp::SvfState* out[4]) {
    alignas(16) float ic1[4], ic2[4];
    _mm_store_ps(ic1, s.ic1eq);
    _mm_store_ps(ic2, s.ic2eq);
    for (int i = 0; i < 4; ++i) {
        if (out[i] != nullptr) *out[i] = {ic1[i], ic2[i]};
    }
}

/// svf_tick, lane by lane.
inline __m128 svf_tick_lanes(const SvfLanes& c, SvfLaneState& s, __m128 x) {
    const __m128 two = _mm_set1_ps(2.0f);
    const __m128 e = _mm_sub_ps(x, s.ic2eq);
    const __m128 band = _mm_add_ps(_mm_mul_ps(c.a1, s.ic1eq), _mm_mul_ps(c.a2, e));
    const __m128 low =
        _mm_add_ps(_mm_add_ps(s.ic2eq, _mm_mul_ps(c.a2, s.ic1eq)), _mm_mul_ps(c.a3, e));
    s.ic1eq = _mm_sub_ps(_mm_mul_ps(two, band), s.ic1eq);
    s.ic2eq = _mm_sub_ps(_mm_mul_ps(two, low), s.ic2eq);
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c.m0, x), _mm_mul_ps(c.m1, band)),
                      _mm_mul_ps(c.m2, low));
}

/// clamp_to lane by lane: v < -c gives -c, v > c gives c, a NaN passes.
inline __m128 clamp_lanes(__m128 v, __m128 c) {
    const __m128 negative_c = _mm_xor_ps(c, _mm_set1_ps(-0.0f));  // -c, as the scalar negation
    const __m128 below = _mm_cmplt_ps(v, negative_c);
    const __m128 above = _mm_cmpgt_ps(v, c);
    const __m128 upper = _mm_or_ps(_mm_and_ps(above, c), _mm_andnot_ps(above, v));
    return _mm_or_ps(_mm_and_ps(below, negative_c), _mm_andnot_ps(below, upper));
}

#endif

}  // namespace

void Engine::process_frames(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(CHUNK, frames - done));
        process_chunk(left + done, right != nullptr ? right + done : nullptr, n, listen);
        done += n;
    }
}

#ifdef OSTREL_SIGNAL_LANES

// The nonlinear part with filters side by side: the sub and top bands of both
// channels in one register, the clip correction and safety passes of both
// channels in another, the two meter bands of both channels in a third. The
// envelopes, clips and meters stay scalar; the meters take the values in the
// reference's order (the left channel's four, then the right's).
void Engine::signal_path(const Upsampled& upsampled, Listened& listened, Histories& history,
                         const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                         std::uint32_t frames, ListenMode listen) {
    using tarnwick::dsp::SvfState;
    const bool stereo = channel_count_ == 2;
    const SignalCoefficients cf = coefficients_;
    SignalState left = channels_[0].signal;
    SignalState right = stereo ? channels_[1].signal : SignalState{};
    const SvfLanes split =
        lanes_of(cf.split_lowpass, cf.split_highpass, cf.split_lowpass, cf.split_highpass);
    const SvfLanes high =
        lanes_of(cf.split_highpass, cf.split_highpass, cf.split_highpass, cf.split_highpass);
    const SvfLanes low =
        lanes_of(cf.split_lowpass, cf.split_lowpass, cf.split_lowpass, cf.split_lowpass);
    const SvfState none{};
    SvfLaneState split_state[2], change_state[2];
    for (std::size_t s = 0; s < 2; ++s) {
        split_state[s] = state_of(left.sub_lowpass.stages[s], left.top_highpass.stages[s],
                                  right.sub_lowpass.stages[s], right.top_highpass.stages[s]);
        change_state[s] =
            state_of(left.engine_change_lowpass.stages[s], left.plain_change_lowpass.stages[s],
                     right.engine_change_lowpass.stages[s], right.plain_change_lowpass.stages[s]);
    }
    SvfLaneState correction = state_of(left.clip_correction, right.clip_correction, none, none);
    SvfLaneState safety0 = state_of(left.safety[0], right.safety[0], none, none);
    SvfLaneState safety1 = state_of(left.safety[1], right.safety[1], none, none);
    SignalState* states[2] = {&left, &right};
    const std::size_t count = stereo ? 2 : 1;

    std::array<std::array<Sample4x, 4>, 2> samples{};
    alignas(16) float bands[4], outputs[4], changes[4];
    for (std::uint32_t f = 0; f < frames; ++f) {
        const FrameConstants& k = constants[f];
        const __m128 ceiling = _mm_set1_ps(k.ceiling);
        for (std::size_t j = 0; j < 4; ++j) {
            const float in_right = stereo ? upsampled[1][f][j] : 0.0f;
            const __m128 x =
                _mm_setr_ps(upsampled[0][f][j], upsampled[0][f][j], in_right, in_right);
            _mm_store_ps(bands, svf_tick_lanes(split, split_state[1],
                                               svf_tick_lanes(split, split_state[0], x)));
            float recombined[2] = {0.0f, 0.0f}, clip_change[2] = {0.0f, 0.0f};
            for (std::size_t c = 0; c < count; ++c) {
                const float sub = bands[2 * c];
                const float top = bands[2 * c + 1];
                update_envelope(*states[c], cf, std::fabs(sub));
                const float room = room_left(k.ceiling, states[c]->sub_envelope);
                const float clipped_top = clip_top<FastTanh>(top, room, k.soft);
                recombined[c] = top + sub;
                clip_change[c] = clipped_top - top;
                samples[c][j].sub = sub;
                samples[c][j].room = room;
                samples[c][j].top_magnitude = std::fabs(top);
            }
            const __m128 rec = _mm_setr_ps(recombined[0], recombined[1], 0.0f, 0.0f);
            const __m128 corrected = _mm_add_ps(
                rec, svf_tick_lanes(high, correction,
                                    _mm_setr_ps(clip_change[0], clip_change[1], 0.0f, 0.0f)));
            const __m128 after_first = _mm_add_ps(
                corrected, svf_tick_lanes(high, safety0,
                                          _mm_sub_ps(clamp_lanes(corrected, ceiling), corrected)));
            const __m128 after_second = _mm_add_ps(
                after_first,
                svf_tick_lanes(high, safety1,
                               _mm_sub_ps(clamp_lanes(after_first, ceiling), after_first)));
            _mm_store_ps(outputs, clamp_lanes(after_second, ceiling));
            float plain[2] = {0.0f, 0.0f};
            for (std::size_t c = 0; c < count; ++c) {
                plain[c] = knee_clip<FastTanh>(recombined[c], k.plain_knee_start,
                                               k.plain_knee_width, k.ceiling);
            }
            const __m128 y = _mm_setr_ps(outputs[0] - recombined[0], plain[0] - recombined[0],
                                         outputs[1] - recombined[1], plain[1] - recombined[1]);
            _mm_store_ps(changes, svf_tick_lanes(low, change_state[1],
                                                 svf_tick_lanes(low, change_state[0], y)));
            for (std::size_t c = 0; c < count; ++c) {
                Sample4x& s = samples[c][j];
                s.engine_change = changes[2 * c];
                s.plain_change = changes[2 * c + 1];
                switch (listen) {
                    case ListenMode::Plain:
                        s.listened = plain[c];
                        break;
                    case ListenMode::Delta:
                        s.listened = outputs[c] - recombined[c];
                        break;
                    case ListenMode::Normal:
                        s.listened = outputs[c];
                        break;
                }
            }
        }
        history[f] = empty_history_entry();
        for (std::size_t c = 0; c < count; ++c) {
            for (std::size_t j = 0; j < 4; ++j) {
                meter_4x(samples[c][j], k, c == 0 ? &history[f] : nullptr);
                listened[c][f][j] = samples[c][j].listened;
            }
        }
    }

    for (std::size_t s = 0; s < 2; ++s) {
        SvfState* split_out[4] = {&left.sub_lowpass.stages[s], &left.top_highpass.stages[s],
                                  &right.sub_lowpass.stages[s], &right.top_highpass.stages[s]};
        unpack(split_state[s], split_out);
        SvfState* change_out[4] = {
            &left.engine_change_lowpass.stages[s], &left.plain_change_lowpass.stages[s],
            &right.engine_change_lowpass.stages[s], &right.plain_change_lowpass.stages[s]};
        unpack(change_state[s], change_out);
    }
    SvfState* correction_out[4] = {&left.clip_correction, &right.clip_correction, nullptr, nullptr};
    unpack(correction, correction_out);
    SvfState* safety0_out[4] = {&left.safety[0], &right.safety[0], nullptr, nullptr};
    unpack(safety0, safety0_out);
    SvfState* safety1_out[4] = {&left.safety[1], &right.safety[1], nullptr, nullptr};
    unpack(safety1, safety1_out);
    channels_[0].signal = left;
    if (stereo) channels_[1].signal = right;
}

#else

// Without SIMD: the reference's steps, both channels' filters interleaved.
void Engine::signal_path(const Upsampled& upsampled, Listened& listened, Histories& history,
                         const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                         std::uint32_t frames, ListenMode listen) {
    const std::size_t count = channel_count_;
    std::array<std::array<Sample4x, 4>, 2> samples;
    const SignalCoefficients coefficients = coefficients_;
    SignalState left_state = channels_[0].signal;
    SignalState right_state = channels_[count == 2 ? 1 : 0].signal;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const FrameConstants& k = constants[f];
        for (std::size_t j = 0; j < 4; ++j) {
            samples[0][j] = signal_4x(left_state, coefficients, upsampled[0][f][j], listen, k);
            if (count == 2) {
                samples[1][j] = signal_4x(right_state, coefficients, upsampled[1][f][j], listen, k);
            }
        }
        history[f] = empty_history_entry();
        for (std::size_t c = 0; c < count; ++c) {
            for (std::size_t j = 0; j < 4; ++j) {
                meter_4x(samples[c][j], k, c == 0 ? &history[f] : nullptr);
                listened[c][f][j] = samples[c][j].listened;
            }
        }
    }
    channels_[0].signal = left_state;
    if (count == 2) channels_[1].signal = right_state;
}

#endif

void Engine::process_chunk(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    float* channels[2] = {left, right};
    const std::size_t count = channel_count_;

    // The glides move frame by frame; each frame keeps its own values.
    std::array<FrameConstants, CHUNK_FRAMES> constants;
    std::array<float, CHUNK> drive{}, mix{};
    for (std::uint32_t f = 0; f < frames; ++f) {
        constants[f] = advance_glides();
        drive[f] = drive_gain_;
        mix[f] = bypass_mix_;
    }

    // Drive and upsampling, a channel at a time.
    Upsampled upsampled;
    std::array<float, CHUNK> driven{};
    for (std::size_t c = 0; c < count; ++c) {
        for (std::uint32_t f = 0; f < frames; ++f)
            driven[f] = drive_input(drive[f], channels[c][f]);
        tarnwick::dsp::Oversampler& oversampler = channels_[c].oversampler;
        if (frames >= MIN_LANE_FRAMES) {
            oversampler.upsample_block(driven.data(), frames, upsampled[c].data());
        } else {
            for (std::uint32_t f = 0; f < frames; ++f)
                upsampled[c][f] = oversampler.upsample(driven[f]);
        }
    }

    std::array<std::array<std::array<float, 4>, CHUNK>, 2> listened;
    std::array<HistoryEntry, CHUNK> history;
    signal_path(upsampled, listened, history, constants, frames, listen);

    // Downsampling, then per frame the safety clamp, the dry line and the mix.
    std::array<std::array<float, CHUNK>, 2> downsampled;
    for (std::size_t c = 0; c < count; ++c) {
        tarnwick::dsp::Oversampler& oversampler = channels_[c].oversampler;
        if (frames >= MIN_LANE_FRAMES) {
            oversampler.downsample_block(listened[c].data(), frames, downsampled[c].data());
        } else {
            for (std::uint32_t f = 0; f < frames; ++f)
                downsampled[c][f] = oversampler.downsample(listened[c][f]);
        }
    }
    for (std::uint32_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < count; ++c) {
            const float x = channels[c][f];
            channels[c][f] =
                finish_channel(channels_[c], downsampled[c][f], x, listen, constants[f], mix[f]);
        }
        end_frame(history[f]);
    }
}

}  // namespace ostrel
