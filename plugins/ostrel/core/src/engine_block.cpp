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

/// What the meters' running means take from one sample, per channel: the
/// low bands of the engine's and the plain clipper's change and the sub,
/// side by side (the fourth lane is a copy, not counted).
void meter_records(tarnwick::dsp::F32x4 engine_change, tarnwick::dsp::F32x4 plain_change,
                   tarnwick::dsp::F32x4 split, float* left, float* right) {
    using namespace tarnwick::dsp;
    const F32x4 changes = interleave_low(engine_change, plain_change);  // eL pL eR pR
    low_halves(changes, split).store(left);                             // eL pL sL sR
    high_halves(changes, interleave_low(split, split)).store(right);    // eR pR sR sR
}

}  // namespace

void Engine::process_frames(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(CHUNK, frames - done));
        Steps::process_chunk(*this, left + done, right != nullptr ? right + done : nullptr, n,
                             listen);
        done += n;
    }
}

// The 4x signal path over a chunk, in passes: the split and the sub's
// envelope; the room, the clips and the plain clipper, four samples of a
// channel side by side; the clip's correction and the two safety passes; the
// meter bands and the listen choice; the meters. The reference's operations
// for every sample, in lanes: both channels of a sample (left in lane 0,
// right in lane 1; a mono engine's second lanes run on silence), or four
// samples of one channel where nothing carries from one to the next. Within
// a pass, stage k works on sample s - k in step s, so the filters'
// recurrences run side by side; between passes the values wait in the
// chunk's records. The meters take the values in the reference's order (the
// left channel's four, then the right's, frame after frame).
void Engine::Steps::signal_path(Engine& e, const Upsampled& upsampled, Listened& listened,
                                Histories& history,
                                const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                                std::uint32_t frames, ListenMode listen) {
    using tarnwick::dsp::clamp_symmetric;
    using tarnwick::dsp::F32x4;
    using tarnwick::dsp::raise_peak;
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
    SignalChunk& chunk = e.chunk_;
    const std::size_t samples = 4 * static_cast<std::size_t>(frames);

    // 1. The split, and the sub's held peak a step behind it. (States and
    // coefficients in locals of each pass, so that they stay in registers.)
    {
        auto split = lanes.split.both;
        const auto coefficients = filters.split;
        struct Envelope {
            float value;
            std::uint64_t hold;
        };
        Envelope envelope[2] = {{left.sub_envelope, left.hold_counter},
                                {right.sub_envelope, right.hold_counter}};
        const std::uint64_t hold_length = cf.hold_length;
        const float release = cf.release;
        for (std::size_t s = 0; s < samples + 1; ++s) {
            if (s < samples) {
                const float l = upsampled[0][s / 4][s % 4];
                const float r = stereo ? upsampled[1][s / 4][s % 4] : 0.0f;
                split.tick(coefficients, F32x4::of({l, r, l, r})).store(chunk.split[s].data());
            }
            if (s >= 1) {
                const std::size_t n = s - 1;
                for (std::size_t c = 0; c < channels; ++c) {
                    // update_envelope's steps, on the locals.
                    Envelope& env = envelope[c];
                    const float sub_magnitude = std::fabs(chunk.split[n][c]);
                    if (sub_magnitude >= env.value) {
                        env.value = sub_magnitude;
                        env.hold = hold_length;
                    } else if (env.hold > 0) {
                        --env.hold;
                    } else {
                        env.value =
                            tarnwick::dsp::max_ignore_nan(sub_magnitude, env.value * release);
                    }
                    chunk.envelope[c][n] = env.value;
                }
            }
        }
        lanes.split.both = split;
        SignalState* const states[] = {&left, &right};
        for (std::size_t c = 0; c < channels; ++c) {
            states[c]->sub_envelope = envelope[c].value;
            states[c]->hold_counter = envelope[c].hold;
        }
    }

    // 2. A frame's four samples of each channel side by side: the room, the
    // top clipped into it, the plain clipper; both channels of a sample
    // side by side again for what follows.
    const F32x4 soft(constants[0].soft);
    for (std::size_t f = 0; f < frames; ++f) {
        const std::size_t n = 4 * f;
        const FrameConstants& k = constants[f];
        F32x4 sub[2] = {F32x4::load(chunk.split[n].data()), F32x4::load(chunk.split[n + 1].data())};
        F32x4 top[2] = {F32x4::load(chunk.split[n + 2].data()),
                        F32x4::load(chunk.split[n + 3].data())};
        transpose(sub[0], sub[1], top[0], top[1]);  // now sub L, sub R, top L, top R
        F32x4 room[2] = {F32x4(0.0f), F32x4(0.0f)}, clip[2] = {F32x4(0.0f), F32x4(0.0f)},
              plain[2] = {F32x4(0.0f), F32x4(0.0f)}, recombined[2], top_magnitude[2];
        for (std::size_t c = 0; c < 2; ++c) {
            recombined[c] = top[c] + sub[c];
            top_magnitude[c] = abs(top[c]);
            if (c >= channels) {
                clip[c] = F32x4(0.0f) - top[c];
                continue;
            }
            const F32x4 ceiling(k.ceiling);
            room[c] = tarnwick::dsp::max_ignore_nan(ceiling - F32x4::load(&chunk.envelope[c][n]),
                                                    F32x4(0.0f));
            room[c].store(&chunk.room[c][n]);
            clip[c] = clip_top<FastTanh>(top[c], room[c], soft) - top[c];
            plain[c] = knee_clip<FastTanh>(recombined[c], F32x4(k.plain_knee_start),
                                           F32x4(k.plain_knee_width), ceiling);
        }
        const auto pairs = [n](F32x4 l, F32x4 r, SignalChunk::PerSample<2>& to) {
            interleave_low(l, r).store(to[n].data());       // samples n and n + 1
            interleave_high(l, r).store(to[n + 2].data());  // n + 2 and n + 3
        };
        pairs(room[0], room[1], chunk.room_pair);
        pairs(top_magnitude[0], top_magnitude[1], chunk.top_pair);
        pairs(clip[0], clip[1], chunk.clip);
        pairs(recombined[0], recombined[1], chunk.recombined);
        pairs(plain[0], plain[1], chunk.plain);
    }

    // 3. The clip's correction and the two safety passes, each a step behind
    // the one before.
    {
        auto correction = lanes.clip_correction;
        auto first = lanes.safety[0], second = lanes.safety[1];
        const auto highpass = filters.highpass;
        for (std::size_t s = 0; s < samples + 2; ++s) {
            if (s < samples) {
                const F32x4 corrected =
                    F32x4::load_low(chunk.recombined[s].data()) +
                    svf_tick(highpass, correction, F32x4::load_low(chunk.clip[s].data()));
                corrected.store_low(chunk.corrected[s].data());
            }
            if (s >= 1 && s - 1 < samples) {
                const std::size_t n = s - 1;
                const F32x4 ceiling(constants[n / 4].ceiling);
                const F32x4 v = F32x4::load_low(chunk.corrected[n].data());
                const F32x4 after = v + svf_tick(highpass, first, clamp_symmetric(v, ceiling) - v);
                after.store_low(chunk.after_first[n].data());
            }
            if (s >= 2) {
                const std::size_t n = s - 2;
                const F32x4 ceiling(constants[n / 4].ceiling);
                const F32x4 v = F32x4::load_low(chunk.after_first[n].data());
                const F32x4 after = v + svf_tick(highpass, second, clamp_symmetric(v, ceiling) - v);
                clamp_symmetric(after, ceiling).store_low(chunk.output[n].data());
            }
        }
        lanes.clip_correction = correction;
        lanes.safety[0] = first;
        lanes.safety[1] = second;
    }

    // 4. The meter bands and the listen choice; the peaks, whose order does
    // not matter, side by side; the meters' running means a frame behind,
    // in the reference's order.
    EngineMeters meters = e.meters_;
    const F32x4 mean_square_coefficient(e.mean_square_coefficient_);
    F32x4 mean_squares = F32x4::of({meters.engine_change_mean_square,
                                    meters.plain_change_mean_square, meters.sub_mean_square, 0.0f});
    F32x4 sub_peak(meters.sub_peak), top_overshoot(meters.top_overshoot);
    auto change = lanes.change;
    const auto change_coefficients = filters.change;
    const auto bands = [&](std::size_t n) {
        const F32x4 output = F32x4::load_low(chunk.output[n].data());
        const F32x4 recombined = F32x4::load_low(chunk.recombined[n].data());
        const F32x4 plain = F32x4::load_low(chunk.plain[n].data());
        const auto [engine_change, plain_change] =
            change.tick(change_coefficients, output - recombined, plain - recombined);
        listened_signal(listen, output, plain, recombined).store_low(chunk.listened[n].data());
        const F32x4 split = F32x4::load(chunk.split[n].data());
        meter_records(engine_change, plain_change, split, chunk.meter[n][0].data(),
                      chunk.meter[n][1].data());
        // (A mono engine's second lanes hold zeros, which change no peak.)
        sub_peak = raise_peak(sub_peak, abs(split));
        const F32x4 top = F32x4::load_low(chunk.top_pair[n].data());
        const F32x4 room = F32x4::load_low(chunk.room_pair[n].data());
        const F32x4 ratio =
            top / tarnwick::dsp::max_ignore_nan(room, F32x4(constants[n / 4].overshoot_floor));
        // Where the top is within its room, +0: below any overshoot.
        top_overshoot = raise_peak(top_overshoot, greater(top, room) & ratio);
    };
    const auto meter_frame = [&](std::size_t f) {
        HistoryEntry& entry = history[f];
        entry = ScopeHistory::start_frame();
        for (std::size_t c = 0; c < channels; ++c) {
            for (std::size_t j = 0; j < 4; ++j) {
                const std::size_t n = 4 * f + j;
                const F32x4 v = F32x4::load(chunk.meter[n][c].data());
                mean_squares = mean_squares + mean_square_coefficient * (v * v - mean_squares);
                listened[c][f][j] = chunk.listened[n][c];
            }
        }
        for (std::size_t j = 0; j < 4; ++j) {
            const float l = chunk.listened[4 * f + j][0];
            entry.minimum = tarnwick::dsp::min_ignore_nan(entry.minimum, l);
            entry.maximum = tarnwick::dsp::max_ignore_nan(entry.maximum, l);
        }
        entry.sub = chunk.split[4 * f + 3][0];
        entry.room = chunk.room[0][4 * f + 3];
    };
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t j = 0; j < 4; ++j)
            bands(4 * f + j);
        if (f > 0) meter_frame(f - 1);
    }
    meter_frame(frames - 1);
    lanes.change = change;
    const auto means = mean_squares.lanes();
    meters.engine_change_mean_square = means[0];
    meters.plain_change_mean_square = means[1];
    meters.sub_mean_square = means[2];
    const auto peaks = sub_peak.lanes(), overshoots = top_overshoot.lanes();
    for (std::size_t c = 0; c < channels; ++c) {
        meters.sub_peak = tarnwick::dsp::max_ignore_nan(meters.sub_peak, peaks[c]);
        meters.top_overshoot = tarnwick::dsp::max_ignore_nan(meters.top_overshoot, overshoots[c]);
    }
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
