#pragma once

// The clipping engine: drive, 4x oversampling, the sub-safe clip (split,
// held sub envelope, the top clipped into the room it leaves, safety passes,
// a plain clipper for comparison), listen selection, the base-rate safety
// clamp and a bypass crossfade to the dry line. Composed of named blocks:
// Glides, Oversampler, SubSafeClip (sub_safe_clip.h), DryLine, EngineMeters
// and ScopeHistory.
//
// A plain value type: every buffer lives inside the object, so nothing
// allocates after create().

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/core/dry_line.h"
#include "ostrel/core/engine_meters.h"
#include "ostrel/core/glides.h"
#include "ostrel/core/listen_mode.h"
#include "ostrel/core/meter_snapshot.h"
#include "ostrel/core/result.h"
#include "ostrel/core/scope_history.h"
#include "ostrel/core/settings.h"
#include "ostrel/core/signal_chunk.h"
#include "ostrel/core/sub_safe_clip.h"
#include "tarnwick/dsp/oversampler.h"

namespace ostrel {

/// The sample rates the engine runs at; others are refused.
inline constexpr float MIN_SAMPLE_RATE = 8000.0f;
inline constexpr float MAX_SAMPLE_RATE = 384000.0f;
/// Glide times of the drive and ceiling gains and of the bypass mix, and the
/// time constant of the meters' mean squares, in milliseconds.
inline constexpr float GAIN_GLIDE_MS = 20.0f;
inline constexpr float BYPASS_GLIDE_MS = 10.0f;
inline constexpr float MEAN_SQUARE_MS = 300.0f;

/// Left then right; for a mono engine only the left value is used.
using StereoFrame = std::array<float, 2>;

/// Everything one audio channel carries from frame to frame.
struct ChannelState {
    tarnwick::dsp::Oversampler oversampler;
    DryLine dry{};
    SignalState signal{};

    /// Back to silence; the oversampler keeps its taps.
    void clear();
    /// True when nothing carried to the next frame is a NaN or an infinity.
    bool is_finite() const;
};

class Engine {
  public:
    static Result<Engine> create(float sample_rate, std::uint64_t channel_count);

    /// Validates and stores the settings. The first call after create() or
    /// reset() sets the gains and bypass mix at once; later calls let them glide.
    Status apply_settings(const Settings& settings);

    /// Silence, empty latency line and history, then re-applies the settings.
    Status reset();

    /// The reference path: one frame at a time, written as the algorithm reads.
    StereoFrame process_frame(StereoFrame input, ListenMode listen);

    /// The fast path: `frames` frames in place (left, and right for a stereo
    /// engine), bit for bit the frames process_frame would give. The FIR
    /// stages run with frames in SIMD lanes; everything else takes the same
    /// steps as process_frame, in the same order.
    void process_frames(float* left, float* right, std::uint32_t frames, ListenMode listen);

    /// Fills `out` and restarts the per-snapshot peaks and ratios.
    void take_snapshot(MeterSnapshot& out);

    /// True when every value carried from frame to frame (filter and ring
    /// states, envelopes, gains, meters) is finite. Once one is not, the
    /// output stays non-finite until reset().
    bool state_is_finite() const;

    const Settings& settings() const { return settings_; }
    std::uint64_t channel_count() const { return channel_count_; }
    float sample_rate() const { return sample_rate_; }
    float drive_gain() const { return glides_.drive_gain; }
    float ceiling_gain() const { return glides_.ceiling_gain; }
    float bypass_mix() const { return glides_.bypass_mix; }
    std::uint64_t hold_length() const { return coefficients_.hold_length; }
    float release_coefficient() const { return coefficients_.release; }
    const tarnwick::dsp::SvfCoefficients& split_lowpass() const {
        return coefficients_.split_lowpass;
    }
    const ChannelState& channel(std::size_t index) const { return channels_[index]; }

  private:
    Engine(float sample_rate, std::uint64_t channel_count);
    void recompute_coefficients(const Settings& settings);

    /// The steps of a frame, shared by both paths (src/engine_steps.h).
    struct Steps;
    friend struct Steps;

    std::array<ChannelState, 2> channels_;
    Settings settings_{};
    std::uint64_t channel_count_ = 1;
    float sample_rate_ = 0.0f;
    float oversampled_rate_ = 0.0f;
    SignalCoefficients coefficients_{};
    float soft_fraction_ = 0.0f;
    Glides glides_{};
    EngineMeters meters_{};
    float mean_square_coefficient_ = 0.0f;
    ScopeHistory history_{};
    SignalChunk chunk_{};  ///< the fast path's records between its stages
    std::uint64_t dry_write_index_ = 0;
    bool initialised_ = false;
};

}  // namespace ostrel
