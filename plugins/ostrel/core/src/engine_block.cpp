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

// The 4x signal path with the channels in lanes (left in lane 0, right in
// lane 1; a mono engine's lane 1 runs on silence), then
// the meters in the reference's order: the left channel's four
// values, then the right's, frame after frame.
void Engine::Steps::signal_path(Engine& e, const Upsampled& upsampled, Listened& listened,
                                Histories& history,
                                const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                                std::uint32_t frames, ListenMode listen) {
    using tarnwick::dsp::F32x4;
    using tarnwick::dsp::SvfState;
    const bool stereo = e.channel_count_ == 2;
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
    SignalState* const envelopes[] = {&left, stereo ? &right : nullptr};

    std::array<Sample4x, 4> right_samples{};
    for (std::uint32_t f = 0; f < frames; ++f) {
        const FrameConstants& k = constants[f];
        history[f] = ScopeHistory::start_frame();
        // The left channel's values go to the meters as they come; the
        // right's wait for the left's four.
        for (std::size_t j = 0; j < 4; ++j) {
            const F32x4 x =
                F32x4::of({upsampled[0][f][j], stereo ? upsampled[1][f][j] : 0.0f, 0.0f, 0.0f});
            const auto lane_samples =
                sub_safe_clip<F32x4, FastTanh>(lanes, envelopes, cf, filters, x, listen, k);
            meter_4x(e, lane_samples[0], k, &history[f]);
            listened[0][f][j] = lane_samples[0].listened;
            right_samples[j] = lane_samples[1];
        }
        if (!stereo) continue;
        for (std::size_t j = 0; j < 4; ++j) {
            meter_4x(e, right_samples[j], k, nullptr);
            listened[1][f][j] = right_samples[j].listened;
        }
    }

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
