// The engine's fast path: frames in chunks, the oversampler's FIR stages with
// the chunk's frames in SIMD lanes, the 4x signal path in passes over the
// chunk (signal_path_stereo.cpp, signal_path_mono.cpp), and every step
// exactly as in process_frame, in the same order.

#include <algorithm>
#include <array>

#include "engine_steps.h"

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

void Engine::Steps::process_chunk(Engine& e, float* left, float* right, std::uint32_t frames,
                                  ListenMode listen) {
    float* channels[2] = {left, right};
    const std::size_t count = e.channel_count_;

    // The glides move frame by frame; each frame keeps its own values. Once
    // a step leaves them where they were, the rest of the chunk repeats it.
    // (Every frame's values are written before they are read.)
    Constants constants;
    std::array<float, CHUNK> drive, mix;
    for (std::uint32_t f = 0; f < frames; ++f) {
        const Glides before = e.glides_;
        constants[f] = e.glides_.advance(e.settings_.bypass, e.soft_fraction_);
        drive[f] = e.glides_.drive_gain;
        mix[f] = e.glides_.bypass_mix;
        if (e.glides_.same_place_as(before)) {
            for (std::uint32_t g = f + 1; g < frames; ++g) {
                constants[g] = constants[f];
                drive[g] = drive[f];
                mix[g] = mix[f];
            }
            break;
        }
    }

    // Drive and upsampling, a channel at a time.
    Upsampled upsampled;  // (a mono engine's path reads only the first)
    std::array<float, CHUNK> driven;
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
    if (count == 2) {
        signal_path_stereo(e, upsampled, listened, history, constants, frames, listen);
    } else {
        signal_path_mono(e, upsampled, listened, history, constants, frames, listen);
    }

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
