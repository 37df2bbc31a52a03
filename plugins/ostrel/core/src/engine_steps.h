#pragma once

// The steps of one engine frame, shared by the reference path (engine.cpp)
// and the fast path (engine_block.cpp) so both evaluate exactly the same
// operations in the same order. Private to the core.

#include <array>
#include <cmath>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/dsp/subnormal_operand.h"

namespace ostrel {

struct Engine::Steps {
    /// The drive gain applied to one input sample, metered.
    static float drive_input(Engine& e, float gain, float x) {
        const float driven = tarnwick::dsp::multiply_operand(gain, x);
        e.meters_.add_input(driven);
        return driven;
    }

    /// One 4x sample into the meters, and into the frame's scope entry for
    /// the left channel.
    static void meter_4x(Engine& e, const Sample4x& s, const FrameConstants& k,
                         HistoryEntry* history) {
        e.meters_.add_4x(s, k, e.mean_square_coefficient_);
        if (history != nullptr) ScopeHistory::add_4x(*history, s);
    }

    /// One 4x sample of one channel through the sub-safe clip, metered; the
    /// listened value.
    static float clip_4x(Engine& e, ChannelState& ch, float upsampled, ListenMode listen,
                         const FrameConstants& k, HistoryEntry* history) {
        SignalState* const envelope[] = {&ch.signal};
        const Sample4x s = sub_safe_clip<float, ReferenceTanh>(
            ch.signal, envelope, e.coefficients_, FilterCoefficients<float>::of(e.coefficients_),
            upsampled, listen, k)[0];
        meter_4x(e, s, k, history);
        return s.listened;
    }

    /// The base-rate safety clamp of the downsampled value (not for the
    /// delta), the dry line and the bypass mix.
    static float finish_channel(Engine& e, ChannelState& ch, float downsampled, float x,
                                ListenMode listen, const FrameConstants& k, float mix) {
        const float ceiling = k.ceiling;
        if (listen != ListenMode::Delta && std::fabs(downsampled) > ceiling) {
            e.meters_.add_safety_overshoot(std::fabs(downsampled) / ceiling);
            downsampled = tarnwick::dsp::clamp_symmetric(downsampled, ceiling);
        }
        const float dry = ch.dry.exchange(e.dry_write_index_, x);
        const float out = crossfade_to_dry(downsampled, dry, mix);
        e.meters_.add_output(out);
        return out;
    }

    /// Moves the dry line on and stores the frame's scope entry.
    static void end_frame(Engine& e, const HistoryEntry& history) {
        e.dry_write_index_ = (e.dry_write_index_ + 1) % DRY_DELAY_LENGTH;
        e.history_.push(history);
    }

    /// The reference path's channel: drive, up, the clip at 4x, down, finish.
    static float process_channel(Engine& e, ChannelState& ch, float x, ListenMode listen,
                                 const FrameConstants& k, HistoryEntry* history);

    // The fast path (engine_block.cpp and the signal paths).
    /// Frames the fast path takes at once.
    static constexpr std::size_t CHUNK_FRAMES = tarnwick::dsp::Oversampler::MAX_BLOCK;
    using Upsampled = std::array<std::array<std::array<float, 4>, CHUNK_FRAMES>, 2>;
    using Listened = Upsampled;
    using Histories = std::array<HistoryEntry, CHUNK_FRAMES>;
    /// Up to CHUNK_FRAMES frames.
    static void process_chunk(Engine& e, float* left, float* right, std::uint32_t frames,
                              ListenMode listen);
    using Constants = std::array<FrameConstants, CHUNK_FRAMES>;
    /// The clip for a chunk of a stereo engine (signal_path_stereo.cpp) and
    /// of a mono one (signal_path_mono.cpp).
    static void signal_path_stereo(Engine& e, const Upsampled& upsampled, Listened& listened,
                                   Histories& history, const Constants& constants,
                                   std::uint32_t frames, ListenMode listen);
    static void signal_path_mono(Engine& e, const Upsampled& upsampled, Listened& listened,
                                 Histories& history, const Constants& constants,
                                 std::uint32_t frames, ListenMode listen);
};

}  // namespace ostrel
