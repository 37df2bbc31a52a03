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

    // The nonlinear part, in the reference's order: left then right per frame.
    std::array<std::array<std::array<float, 4>, CHUNK>, 2> listened;
    std::array<HistoryEntry, CHUNK> history;
    for (std::uint32_t f = 0; f < frames; ++f) {
        history[f] = empty_history_entry();
        for (std::size_t c = 0; c < count; ++c) {
            HistoryEntry* entry = c == 0 ? &history[f] : nullptr;
            for (std::size_t j = 0; j < 4; ++j) {
                listened[c][f][j] =
                    nonlinear_4x(channels_[c], upsampled[c][f][j], listen, constants[f], entry);
            }
        }
    }

    // Downsampling, then per frame the safety clamp, the dry line and the mix.
    std::array<std::array<float, CHUNK>, 2> downsampled;
    for (std::size_t c = 0; c < count; ++c) {
        channels_[c].oversampler.downsample_block(listened[c].data(), frames, downsampled[c].data());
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
