// The engine's fast path: frames in chunks, the oversampler's FIR stages with
// the chunk's frames in SIMD lanes, and every other step exactly as in
// process_frame, in the same order (the meters' running means see the left
// channel's four values, then the right's, frame after frame).

#include <algorithm>
#include <array>
#include <type_traits>

#include "engine_steps.h"
#include "tarnwick/dsp/svf_lanes.h"

namespace ostrel {
namespace {

constexpr std::size_t CHUNK = tarnwick::dsp::Oversampler::MAX_BLOCK;
static_assert(SignalChunk::FRAMES == CHUNK);
/// Below this many frames the FIR stages run frame by frame: filling the
/// lanes' histories would cost more than the lanes save.
constexpr std::uint32_t MIN_LANE_FRAMES = 8;

}  // namespace

void Engine::process_frames(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(CHUNK, frames - done));
        Steps::process_chunk(*this, left + done, right != nullptr ? right + done : nullptr, n,
                             listen);
        done += n;
    }
}

// The 4x signal path over a chunk, in stages: split; envelope, clips and the
// plain clipper; the clip's correction; the first safety pass; the second
// and the clamp; the meter bands and the listen choice; the meters. Each
// stage runs the reference's operations for one 4x sample of both channels
// (left in lane 0, right in lane 1; a mono engine's second lanes run on
// silence) and hands its results on in the chunk's records. In step s stage
// k takes sample s - k, so no stage waits for another within a step and the
// processor runs them side by side; each filter's recurrence is the only
// chain from one step to the next. The meters take the values in the
// reference's order (the left channel's four, then the right's, frame after
// frame), a few steps behind.
void Engine::Steps::signal_path(Engine& e, const Upsampled& upsampled, Listened& listened,
                                Histories& history,
                                const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                                std::uint32_t frames, ListenMode listen) {
    using tarnwick::dsp::clamp_symmetric;
    using tarnwick::dsp::F32x4;
    using tarnwick::dsp::svf_tick;
    using tarnwick::dsp::SvfState;
    const bool stereo = e.channel_count_ == 2;
    const std::size_t channels = stereo ? 2 : 1;
    const SignalCoefficients cf = e.coefficients_;
    const auto filters = FilterCoefficients<F32x4>::of(cf);
    SignalState left = e.channels_[0].signal;
    SignalState right = stereo ? e.channels_[1].signal : SignalState{};
    SignalFilters<F32x4> lanes;
    for_each_filter(
        [](auto& packed, const auto& l, const auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(l)>, SvfState>) {
                packed = tarnwick::dsp::pack(l, r);
            } else {
                packed.pack(l, r);
            }
        },
        lanes, left, right);
    SignalState* const envelopes[] = {&left, &right};
    SignalChunk& chunk = e.chunk_;
    const std::size_t samples = 4 * static_cast<std::size_t>(frames);

    // Each stage's work on sample n (of frame n / 4).
    const auto split = [&](std::size_t n) {
        const float l = upsampled[0][n / 4][n % 4];
        const float r = stereo ? upsampled[1][n / 4][n % 4] : 0.0f;
        lanes.split.both.tick(filters.split, F32x4::of({l, r, l, r})).store(chunk.split[n].data());
    };
    const auto clips = [&](std::size_t n) {
        const FrameConstants& k = constants[n / 4];
        std::array<float, 4>& clip = chunk.clip[n];
        for (std::size_t c = 0; c < 2; ++c) {
            const float sub = chunk.split[n][c], top = chunk.split[n][2 + c];
            float room = 0.0f, clipped_top = 0.0f, plain = 0.0f;
            if (c < channels) {
                SignalState& ch = *envelopes[c];
                update_envelope(ch, cf, std::fabs(sub));
                room = room_left(k.ceiling, ch.sub_envelope);
                clipped_top = clip_top<FastTanh>(top, room, k.soft);
                plain = knee_clip<FastTanh>(top + sub, k.plain_knee_start, k.plain_knee_width,
                                            k.ceiling);
            }
            clip[c] = clipped_top - top;
            clip[2 + c] = top + sub;
            chunk.plain[n][c] = plain;
            chunk.room[n][c] = room;
            chunk.top_magnitude[n][c] = std::fabs(top);
        }
    };
    const auto correction = [&](std::size_t n) {
        const F32x4 recombined = F32x4::load_low(&chunk.clip[n][2]);
        const F32x4 corrected = recombined + svf_tick(filters.highpass, lanes.clip_correction,
                                                      F32x4::load_low(&chunk.clip[n][0]));
        corrected.store_low(chunk.corrected[n].data());
    };
    // A safety pass; after the last one the output is clamped.
    const auto safety_pass = [&](std::size_t n, auto& state, const auto& in, auto& out, bool last) {
        const F32x4 ceiling(constants[n / 4].ceiling);
        const F32x4 v = F32x4::load_low(in[n].data());
        const F32x4 after = v + svf_tick(filters.highpass, state, clamp_symmetric(v, ceiling) - v);
        (last ? clamp_symmetric(after, ceiling) : after).store_low(out[n].data());
    };
    const auto bands = [&](std::size_t n) {
        const F32x4 output = F32x4::load_low(chunk.output[n].data());
        const F32x4 recombined = F32x4::load_low(&chunk.clip[n][2]);
        const F32x4 plain = F32x4::load_low(chunk.plain[n].data());
        const auto [engine_change, plain_change] =
            lanes.change.tick(filters.change, output - recombined, plain - recombined);
        tarnwick::dsp::low_halves(engine_change, plain_change).store(chunk.change[n].data());
        listened_signal(listen, output, plain, recombined).store_low(chunk.listened[n].data());
    };
    // The meters take a frame's values in the reference's order: the left
    // channel's four samples, then the right's.
    EngineMeters meters = e.meters_;  // in registers for the chunk
    const float mean_square_coefficient = e.mean_square_coefficient_;
    const auto meter_frame = [&](std::size_t f) {
        const FrameConstants& k = constants[f];
        history[f] = ScopeHistory::start_frame();
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t j = 0; j < 4; ++j) {
                const std::size_t n = 4 * f + j;
                const Sample4x s{chunk.listened[n][c],   chunk.split[n][c],
                                 chunk.room[n][c],       chunk.change[n][c],
                                 chunk.change[n][2 + c], chunk.top_magnitude[n][c]};
                meters.add_4x(s, k, mean_square_coefficient);
                if (c == 0) ScopeHistory::add_4x(history[f], s);
                listened[c][f][j] = s.listened;
            }
        }
    };

    // Three passes over the chunk, each with few enough filters that their
    // states and coefficients stay in registers; within a pass, stage k works
    // on sample s - k in step s.
    const auto runs = [samples](std::size_t s, std::size_t k) { return s >= k && s - k < samples; };
    for (std::size_t s = 0; s < samples + 1; ++s) {
        if (runs(s, 0)) split(s);
        if (runs(s, 1)) clips(s - 1);
    }
    for (std::size_t s = 0; s < samples + 2; ++s) {
        if (runs(s, 0)) correction(s);
        if (runs(s, 1))
            safety_pass(s - 1, lanes.safety[0], chunk.corrected, chunk.after_first, false);
        if (runs(s, 2)) safety_pass(s - 2, lanes.safety[1], chunk.after_first, chunk.output, true);
    }
    // The meter bands a frame at a time, the meters a frame behind them.
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t j = 0; j < 4; ++j)
            bands(4 * f + j);
        if (f > 0) meter_frame(f - 1);
    }
    meter_frame(frames - 1);
    e.meters_ = meters;

    for_each_filter(
        [](const auto& packed, auto& l, auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(l)>, SvfState>) {
                l = tarnwick::dsp::unpack(packed, 0);
                r = tarnwick::dsp::unpack(packed, 1);
            } else {
                packed.unpack(l, r);
            }
        },
        lanes, left, right);
    e.channels_[0].signal = left;
    if (stereo) e.channels_[1].signal = right;
}

void Engine::Steps::process_chunk(Engine& e, float* left, float* right, std::uint32_t frames,
                                  ListenMode listen) {
    float* channels[2] = {left, right};
    const std::size_t count = e.channel_count_;

    // The glides move frame by frame; each frame keeps its own values.
    std::array<FrameConstants, CHUNK_FRAMES> constants;
    std::array<float, CHUNK> drive{}, mix{};
    for (std::uint32_t f = 0; f < frames; ++f) {
        constants[f] = e.glides_.advance(e.settings_.bypass, e.soft_fraction_);
        drive[f] = e.glides_.drive_gain;
        mix[f] = e.glides_.bypass_mix;
    }

    // Drive and upsampling, a channel at a time.
    Upsampled upsampled{};  // a mono engine's second lanes run on zeros
    std::array<float, CHUNK> driven{};
    for (std::size_t c = 0; c < count; ++c) {
        for (std::uint32_t f = 0; f < frames; ++f)
            driven[f] = drive_input(e, drive[f], channels[c][f]);
        tarnwick::dsp::Oversampler& oversampler = e.channels_[c].oversampler;
        if (frames >= MIN_LANE_FRAMES) {
            oversampler.upsample_block(driven.data(), frames, upsampled[c].data());
        } else {
            for (std::uint32_t f = 0; f < frames; ++f)
                upsampled[c][f] = oversampler.upsample(driven[f]);
        }
    }

    std::array<std::array<std::array<float, 4>, CHUNK>, 2> listened;
    std::array<HistoryEntry, CHUNK> history;
    signal_path(e, upsampled, listened, history, constants, frames, listen);

    // Downsampling, then per frame the safety clamp, the dry line and the mix.
    std::array<std::array<float, CHUNK>, 2> downsampled;
    for (std::size_t c = 0; c < count; ++c) {
        tarnwick::dsp::Oversampler& oversampler = e.channels_[c].oversampler;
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
            channels[c][f] = finish_channel(e, e.channels_[c], downsampled[c][f], x, listen,
                                            constants[f], mix[f]);
        }
        end_frame(e, history[f]);
    }
}

}  // namespace ostrel
