#pragma once

// The clipping engine: drive, 4x oversampling, a Linkwitz-Riley split into sub
// and top, a held sub envelope that leaves the top its room below the ceiling,
// the top clip with its knee, safety clips, a plain clipper for comparison,
// listen selection and a bypass crossfade to the dry line (delayed by the
// oversampler's latency).
//
// A plain value type: every buffer lives inside the object, so nothing
// allocates after create().

#include <array>
#include <cstddef>
#include <cstdint>

#include "ostrel/core/listen_mode.h"
#include "ostrel/core/meter_snapshot.h"
#include "ostrel/core/result.h"
#include "ostrel/core/settings.h"
#include "tarnwick/dsp/oversampler.h"
#include "tarnwick/dsp/svf.h"
#include "tarnwick/dsp/svf_lanes.h"

namespace ostrel {

/// The sample rates the engine runs at; others are refused.
inline constexpr float MIN_SAMPLE_RATE = 8000.0f;
inline constexpr float MAX_SAMPLE_RATE = 384000.0f;
/// Glide times of the drive and ceiling gains and of the bypass mix, and the
/// time constant of the meters' mean squares, in milliseconds.
inline constexpr float GAIN_GLIDE_MS = 20.0f;
inline constexpr float BYPASS_GLIDE_MS = 10.0f;
inline constexpr float MEAN_SQUARE_MS = 300.0f;
/// Overshoots smaller than this fraction of the ceiling are not counted.
inline constexpr float OVERSHOOT_FLOOR_FRACTION = 0.001f;

/// Left then right; for a mono engine only the left value is used.
using StereoFrame = std::array<float, 2>;

/// Length of the dry delay line: one more than the latency.
inline constexpr std::size_t DRY_DELAY_LENGTH = LATENCY_SAMPLES + 1;

/// The 4x signal path's filters, for the channels in V's lanes (a float: one
/// channel).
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
/// of `sets`, for every filter of the signal path, in one fixed order.
template <class Visit, class... Sets>
void for_each_filter(Visit&& visit, Sets&... sets) {
    visit(sets.split...);
    visit(sets.clip_correction...);
    visit(sets.safety[0]...);
    visit(sets.safety[1]...);
    visit(sets.change...);
}

/// What the 4x signal path of one channel carries from sample to sample:
/// filter states, the sub's envelope and its hold.
struct SignalState : SignalFilters<float> {
    std::uint64_t hold_counter = 0;
    float sub_envelope = 0.0f;
};

/// The signal path's constants between settings changes.
struct SignalCoefficients {
    tarnwick::dsp::SvfCoefficients split_lowpass{};
    tarnwick::dsp::SvfCoefficients split_highpass{};
    std::uint64_t hold_length = 0;
    float release = 0.0f;
};

/// Everything one audio channel carries from frame to frame.
struct ChannelState {
    tarnwick::dsp::Oversampler oversampler;
    std::array<float, DRY_DELAY_LENGTH> dry_delay{};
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
    float drive_gain() const { return drive_gain_; }
    float ceiling_gain() const { return ceiling_gain_; }
    float bypass_mix() const { return bypass_mix_; }
    std::uint64_t hold_length() const { return coefficients_.hold_length; }
    float release_coefficient() const { return coefficients_.release; }
    const tarnwick::dsp::SvfCoefficients& split_lowpass() const {
        return coefficients_.split_lowpass;
    }
    const ChannelState& channel(std::size_t index) const { return channels_[index]; }

  private:
    struct Meters {
        float engine_change_mean_square = 0.0f;
        float plain_change_mean_square = 0.0f;
        float sub_mean_square = 0.0f;
        float input_peak = 0.0f;
        float output_peak = 0.0f;
        float sub_peak = 0.0f;
        float top_overshoot = 0.0f;
        float safety_overshoot = 0.0f;
    };

    /// Per-frame values shared by the channels.
    struct FrameConstants {
        float ceiling;
        float soft;
        float plain_knee_start;
        float plain_knee_width;
        float overshoot_floor;
    };

    Engine(float sample_rate, std::uint64_t channel_count);

    void recompute_coefficients(const Settings& settings);
    float process_channel(ChannelState& ch, float x, ListenMode listen, const FrameConstants& k,
                          HistoryEntry* history);

    // The steps of a frame, shared by both paths (engine_steps.h).
    /// Moves the glides one frame on and gives the frame's constants.
    FrameConstants advance_glides();
    /// The drive gain applied to one input sample, metered.
    float drive_input(float gain, float x);
    /// What one 4x sample of one channel gives the meters and the history.
    struct Sample4x {
        float listened;
        float sub;
        float room;
        float engine_change;
        float plain_change;
        float top_magnitude;
    };
    /// The filters' coefficients in the form signal_4x takes them.
    template <class V>
    struct FilterCoefficients {
        typename tarnwick::dsp::Lr4Pair<V>::Coefficients split;
        typename tarnwick::dsp::Lr4Pair<V>::Coefficients change;
        tarnwick::dsp::SvfCoefficientsOf<V> highpass;
    };
    template <class V>
    static FilterCoefficients<V> filter_coefficients(const SignalCoefficients& c);
    /// One 4x sample of the channels in V's lanes through split, envelope and
    /// clips (engine_steps.h); both paths run it, with a float or with lanes.
    template <class V, class Tanh>
    static std::array<Sample4x, tarnwick::dsp::Lanes<V>::channels> signal_4x(
        SignalFilters<V>& f, SignalState* const* envelopes, const SignalCoefficients& c,
        const FilterCoefficients<V>& filters, V upsampled, ListenMode listen,
        const FrameConstants& k);
    /// Folds one 4x sample into the meters (and the history for the left channel).
    void meter_4x(const Sample4x& s, const FrameConstants& k, HistoryEntry* history);
    /// signal_4x then meter_4x; the listened value.
    float nonlinear_4x(ChannelState& ch, float upsampled, ListenMode listen,
                       const FrameConstants& k, HistoryEntry* history);
    /// Safety clamp of the downsampled value, the dry line and the bypass mix.
    float finish_channel(ChannelState& ch, float downsampled, float x, ListenMode listen,
                         const FrameConstants& k, float bypass_mix);
    /// Moves the dry line on and stores the frame's history entry.
    void end_frame(const HistoryEntry& history);
    /// Frames the fast path takes at once.
    static constexpr std::size_t CHUNK_FRAMES = tarnwick::dsp::Oversampler::MAX_BLOCK;
    using Upsampled = std::array<std::array<std::array<float, 4>, CHUNK_FRAMES>, 2>;
    using Listened = Upsampled;
    using Histories = std::array<HistoryEntry, CHUNK_FRAMES>;
    /// Up to CHUNK_FRAMES frames of the fast path.
    void process_chunk(float* left, float* right, std::uint32_t frames, ListenMode listen);
    /// The 4x signal path for a chunk, both channels in lanes (engine_block.cpp).
    void signal_path(const Upsampled& upsampled, Listened& listened, Histories& history,
                     const std::array<FrameConstants, CHUNK_FRAMES>& constants,
                     std::uint32_t frames, ListenMode listen);

    std::array<ChannelState, 2> channels_;
    Settings settings_{};
    std::uint64_t channel_count_ = 1;
    SignalCoefficients coefficients_{};
    float soft_fraction_ = 0.0f;
    std::uint64_t dry_write_index_ = 0;
    std::array<HistoryEntry, HISTORY_LENGTH> history_{};
    std::uint64_t history_write_index_ = 0;
    float sample_rate_ = 0.0f;
    float oversampled_rate_ = 0.0f;
    float drive_gain_ = 1.0f;
    float ceiling_gain_ = 1.0f;
    float bypass_mix_ = 0.0f;
    float gain_coefficient_ = 0.0f;
    float bypass_coefficient_ = 0.0f;
    float mean_square_coefficient_ = 0.0f;
    // Glide targets: pure functions of the stored settings, kept with them.
    float drive_target_ = 1.0f;
    float ceiling_target_ = 1.0f;
    Meters meters_{};
    bool initialised_ = false;
};

}  // namespace ostrel
