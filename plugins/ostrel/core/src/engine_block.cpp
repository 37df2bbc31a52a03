// The engine's fast path: frames in chunks, the oversampler's FIR stages with
// the chunk's frames in SIMD lanes, and every other step exactly as in
// process_frame, in the same order (the meters' running means see the left
// channel's four values, then the right's, frame after frame).

#include <algorithm>
#include <array>

#include "engine_steps.h"

namespace ostrel {
namespace {

constexpr std::size_t CHUNK = tarnwick::dsp::Oversampler::MAX_BLOCK;

}  // namespace

void Engine::process_frames(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    for (std::uint32_t done = 0; done < frames;) {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(CHUNK, frames - done));
        process_chunk(left + done, right != nullptr ? right + done : nullptr, n, listen);
        done += n;
    }
}

void Engine::process_chunk(float* left, float* right, std::uint32_t frames, ListenMode listen) {
    float* channels[2] = {left, right};
    const std::size_t count = channel_count_;

    // The glides move frame by frame; each frame keeps its own values.
    std::array<FrameConstants, CHUNK> constants;
    std::array<float, CHUNK> drive{}, mix{};
    for (std::uint32_t f = 0; f < frames; ++f) {
        constants[f] = advance_glides();
        drive[f] = drive_gain_;
        mix[f] = bypass_mix_;
    }

    // Drive and upsampling, a channel at a time.
    std::array<std::array<std::array<float, 4>, CHUNK>, 2> upsampled;
    std::array<float, CHUNK> driven{};
    for (std::size_t c = 0; c < count; ++c) {
        for (std::uint32_t f = 0; f < frames; ++f)
            driven[f] = drive_input(drive[f], channels[c][f]);
        channels_[c].oversampler.upsample_block(driven.data(), frames, upsampled[c].data());
    }

    // The nonlinear part, on local copies of the states and coefficients (no
    // store can alias them, so they stay in registers). The two channels'
    // filters run interleaved (they are independent, so the processor
    // overlaps them); the meters then take the values in the reference's
    // order: the left channel's four, then the right's.
    std::array<std::array<std::array<float, 4>, CHUNK>, 2> listened;
    std::array<HistoryEntry, CHUNK> history;
    std::array<std::array<Sample4x, 4>, 2> samples;
    const SignalCoefficients coefficients = coefficients_;
    SignalState left_state = channels_[0].signal;
    SignalState right_state = channels_[count == 2 ? 1 : 0].signal;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const FrameConstants& k = constants[f];
        if (count == 2) {
            for (std::size_t j = 0; j < 4; ++j) {
                samples[0][j] = signal_4x(left_state, coefficients, upsampled[0][f][j], listen, k);
                samples[1][j] = signal_4x(right_state, coefficients, upsampled[1][f][j], listen, k);
            }
        } else {
            for (std::size_t j = 0; j < 4; ++j)
                samples[0][j] = signal_4x(left_state, coefficients, upsampled[0][f][j], listen, k);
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

    // Downsampling, then per frame the safety clamp, the dry line and the mix.
    std::array<std::array<float, CHUNK>, 2> downsampled;
    for (std::size_t c = 0; c < count; ++c) {
        channels_[c].oversampler.downsample_block(listened[c].data(), frames,
                                                  downsampled[c].data());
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
