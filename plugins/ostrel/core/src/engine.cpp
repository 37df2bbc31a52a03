#include "ostrel/core/engine.h"

#include <cmath>
#include <limits>

#include "tarnwick/dsp/float_ops.h"

namespace ostrel {

using tarnwick::dsp::db_to_gain;
using tarnwick::dsp::exp_f;
using tarnwick::dsp::max_ignore_nan;
using tarnwick::dsp::min_ignore_nan;
using tarnwick::dsp::Oversampler;
using tarnwick::dsp::svf_highpass;
using tarnwick::dsp::svf_lowpass;
using tarnwick::dsp::svf_tick;
using tarnwick::dsp::tanh_f;
using tarnwick::dsp::to_count;

namespace {

/// Two Butterworth sections make the Linkwitz-Riley split.
constexpr float SPLIT_Q = tarnwick::dsp::BUTTERWORTH_Q;
constexpr float MIN_SAMPLE_RATE = 8000.0f;
constexpr float MAX_SAMPLE_RATE = 384000.0f;
constexpr float LARGEST_FLOAT = std::numeric_limits<float>::max();
/// Below this knee width the clip is hard.
constexpr float HARD_KNEE_WIDTH = 1e-9f;
/// The bypass mix at which the output is exactly the dry line.
constexpr float FULLY_BYPASSED = 0.999999f;

/// Clip of |v| above `knee_start` into `limit`: hard when the knee is empty,
/// else a tanh bend that reaches `limit` asymptotically. Keeps the sign of v.
inline float knee_clip(float v, float knee_start, float knee_width, float limit) {
    const float magnitude_in = std::fabs(v);
    if (magnitude_in <= knee_start) return v;
    const float magnitude =
        knee_width <= HARD_KNEE_WIDTH
            ? limit
            : min_ignore_nan(
                  knee_start + knee_width * tanh_f((magnitude_in - knee_start) / knee_width),
                  limit);
    return std::copysign(magnitude, v);
}

/// Limits v to [-c, c]; a NaN passes through.
inline float clamp_to(float v, float c) {
    return v < -c ? -c : (v > c ? c : v);
}

inline float mean_square_step(float mean_square, float k, float v) {
    return mean_square + k * (v * v - mean_square);
}

}  // namespace

void ChannelState::clear() {
    oversampler.reset();
    dry_delay.fill(0.0f);
    sub_lowpass = {};
    top_highpass = {};
    clip_correction = {};
    safety = {};
    hold_counter = 0;
    engine_change_lowpass = {};
    plain_change_lowpass = {};
    sub_envelope = 0.0f;
}

bool ChannelState::is_finite() const {
    using tarnwick::dsp::all_finite;
    float filters[2 * 11];
    std::size_t n = 0;
    const auto gather = [&](const tarnwick::dsp::SvfState& s) {
        filters[n++] = s.ic1eq;
        filters[n++] = s.ic2eq;
    };
    for (const auto* band :
         {&sub_lowpass, &top_highpass, &engine_change_lowpass, &plain_change_lowpass}) {
        gather(band->stages[0]);
        gather(band->stages[1]);
    }
    gather(safety[0]);
    gather(safety[1]);
    gather(clip_correction);
    return oversampler.is_finite() && all_finite(dry_delay.data(), dry_delay.size()) &&
           all_finite(filters, n) && all_finite(&sub_envelope, 1);
}

Engine::Engine(float sample_rate, std::uint64_t channel_count)
    : channels_{ChannelState{Oversampler::create()}, ChannelState{Oversampler::create()}},
      channel_count_(channel_count),
      sample_rate_(sample_rate),
      oversampled_rate_(4.0f * sample_rate) {}

Result<Engine> Engine::create(float sample_rate, std::uint64_t channel_count) {
    if (!(sample_rate >= MIN_SAMPLE_RATE && sample_rate <= MAX_SAMPLE_RATE)) {
        return Result<Engine>::failure(errors::UNSUPPORTED_SAMPLE_RATE);
    }
    if (channel_count != 1 && channel_count != 2) {
        return Result<Engine>::failure(errors::UNSUPPORTED_CHANNEL_COUNT);
    }
    Engine e(sample_rate, channel_count);
    const float r = e.oversampled_rate_;
    // Until settings arrive the engine runs at the default settings.
    const Settings defaults{};
    e.split_lowpass_ = svf_lowpass(r, defaults.split_hz, SPLIT_Q);
    e.split_highpass_ = svf_highpass(r, defaults.split_hz, SPLIT_Q);
    e.release_coefficient_ = exp_f(-1.0f / (defaults.hold_ms * r * 0.001f));
    // The hold in seconds as a literal: the default 60 ms, written as create
    // has always computed it (60 * 0.001 rounds differently from 0.06).
    static_assert(PARAMS[HOLD].default_value == 60.0f);
    e.hold_length_ = to_count(0.06f * r);
    e.gain_coefficient_ = 1.0f - exp_f(-1.0f / (GAIN_GLIDE_MS * sample_rate * 0.001f));
    e.bypass_coefficient_ = 1.0f - exp_f(-1.0f / (BYPASS_GLIDE_MS * sample_rate * 0.001f));
    e.mean_square_coefficient_ = 1.0f - exp_f(-1.0f / (MEAN_SQUARE_MS * r * 0.001f));
    e.drive_gain_ = 1.0f;
    e.ceiling_gain_ = db_to_gain(defaults.ceiling_db);
    e.bypass_mix_ = 0.0f;
    e.soft_fraction_ = 0.0f;
    e.settings_ = Settings{};
    e.drive_target_ = db_to_gain(e.settings_.drive_db);
    e.ceiling_target_ = db_to_gain(e.settings_.ceiling_db);
    e.initialised_ = false;
    return e;
}

void Engine::recompute_coefficients(const Settings& s) {
    const float r = oversampled_rate_;
    split_lowpass_ = svf_lowpass(r, s.split_hz, SPLIT_Q);
    split_highpass_ = svf_highpass(r, s.split_hz, SPLIT_Q);
    release_coefficient_ = exp_f(-1.0f / (s.hold_ms * r * 0.001f));
    hold_length_ = to_count(s.hold_ms * 0.001f * r);
    soft_fraction_ = s.soft_percent * 0.01f;
    drive_target_ = db_to_gain(s.drive_db);
    ceiling_target_ = db_to_gain(s.ceiling_db);
}

Status Engine::apply_settings(const Settings& s) {
    if (const Status valid = validate(s); !valid.ok()) return valid;

    const Settings& old = settings_;
    const bool unchanged = s.drive_db == old.drive_db && s.ceiling_db == old.ceiling_db &&
                           s.split_hz == old.split_hz && s.hold_ms == old.hold_ms &&
                           s.soft_percent == old.soft_percent && s.bypass == old.bypass;
    if (initialised_ && unchanged) {
        settings_ = s;
        return Status::success();
    }
    recompute_coefficients(s);
    settings_ = s;
    if (!initialised_) {
        drive_gain_ = drive_target_;
        ceiling_gain_ = ceiling_target_;
        bypass_mix_ = s.bypass ? 1.0f : 0.0f;
        initialised_ = true;
    }
    return Status::success();
}

Status Engine::reset() {
    for (ChannelState& ch : channels_)
        ch.clear();
    dry_write_index_ = 0;
    history_.fill(HistoryEntry{});
    history_write_index_ = 0;
    meters_ = Meters{};
    initialised_ = false;
    return apply_settings(settings_);
}

bool Engine::state_is_finite() const {
    using tarnwick::dsp::all_finite;
    const float carried[] = {drive_gain_,
                             ceiling_gain_,
                             bypass_mix_,
                             meters_.engine_change_mean_square,
                             meters_.plain_change_mean_square,
                             meters_.sub_mean_square};
    if (!all_finite(carried, std::size(carried))) return false;
    for (std::size_t c = 0; c < channel_count_; ++c) {
        if (!channels_[c].is_finite()) return false;
    }
    return true;
}

float Engine::process_channel(ChannelState& ch, float x, ListenMode listen, const FrameConstants& k,
                              HistoryEntry* history) {
    const float driven = drive_gain_ * x;
    meters_.input_peak = max_ignore_nan(meters_.input_peak, std::fabs(driven));

    const std::array<float, 4> upsampled = ch.oversampler.upsample(driven);
    std::array<float, 4> listened_4x{};
    const float ceiling = k.ceiling;
    for (std::size_t j = 0; j < 4; ++j) {
        // Sub and its held peak envelope (updated before the room is taken, so
        // the room always includes the current sample).
        const float sub = ch.sub_lowpass.tick(split_lowpass_, upsampled[j]);
        const float sub_magnitude = std::fabs(sub);
        if (sub_magnitude >= ch.sub_envelope) {
            ch.sub_envelope = sub_magnitude;
            ch.hold_counter = hold_length_;
        } else if (ch.hold_counter > 0) {
            --ch.hold_counter;
        } else {
            ch.sub_envelope = max_ignore_nan(sub_magnitude, ch.sub_envelope * release_coefficient_);
        }

        // The top gets only the room the sub leaves below the ceiling.
        const float top = ch.top_highpass.tick(split_highpass_, upsampled[j]);
        const float room = max_ignore_nan(ceiling - ch.sub_envelope, 0.0f);
        const float knee_start = (1.0f - k.soft) * room;
        const float knee_width = room - knee_start;
        const float clipped_top = knee_clip(top, knee_start, knee_width, room);

        // Add back only the high-passed part of what the clip changed, so the
        // sub is never clipped here; then two high-passed safety passes.
        const float recombined = top + sub;
        const float corrected =
            recombined + svf_tick(split_highpass_, ch.clip_correction, clipped_top - top);
        const float after_first_safety =
            corrected +
            svf_tick(split_highpass_, ch.safety[0], clamp_to(corrected, ceiling) - corrected);
        const float after_second_safety =
            after_first_safety +
            svf_tick(split_highpass_, ch.safety[1],
                     clamp_to(after_first_safety, ceiling) - after_first_safety);
        const float output = clamp_to(after_second_safety, ceiling);

        const float plain_clipped =
            knee_clip(recombined, k.plain_knee_start, k.plain_knee_width, ceiling);

        const float engine_change =
            ch.engine_change_lowpass.tick(split_lowpass_, output - recombined);
        const float plain_change =
            ch.plain_change_lowpass.tick(split_lowpass_, plain_clipped - recombined);
        const float ms = mean_square_coefficient_;
        meters_.engine_change_mean_square =
            mean_square_step(meters_.engine_change_mean_square, ms, engine_change);
        meters_.plain_change_mean_square =
            mean_square_step(meters_.plain_change_mean_square, ms, plain_change);
        meters_.sub_mean_square = mean_square_step(meters_.sub_mean_square, ms, sub);
        meters_.sub_peak = max_ignore_nan(meters_.sub_peak, sub_magnitude);
        const float top_magnitude = std::fabs(top);
        if (top_magnitude > room) {
            meters_.top_overshoot = max_ignore_nan(
                meters_.top_overshoot, top_magnitude / max_ignore_nan(room, k.overshoot_floor));
        }

        float listened = output;
        switch (listen) {
            case ListenMode::Plain:
                listened = plain_clipped;
                break;
            case ListenMode::Delta:
                listened = output - recombined;
                break;
            case ListenMode::Normal:
                break;
        }
        listened_4x[j] = listened;
        if (history != nullptr) {
            history->minimum = min_ignore_nan(history->minimum, listened);
            history->maximum = max_ignore_nan(history->maximum, listened);
            history->sub = sub;
            history->room = room;
        }
    }

    float downsampled = ch.oversampler.downsample(listened_4x);
    if (listen != ListenMode::Delta && std::fabs(downsampled) > ceiling) {
        meters_.safety_overshoot =
            max_ignore_nan(meters_.safety_overshoot, std::fabs(downsampled) / ceiling);
        downsampled = clamp_to(downsampled, ceiling);
    }

    // The dry line: read the input of LATENCY_SAMPLES frames ago, then store this one.
    const float dry = ch.dry_delay[(dry_write_index_ + 1) % DRY_DELAY_LENGTH];
    ch.dry_delay[dry_write_index_] = x;

    const float out =
        bypass_mix_ >= FULLY_BYPASSED ? dry : downsampled + (dry - downsampled) * bypass_mix_;
    meters_.output_peak = max_ignore_nan(meters_.output_peak, std::fabs(out));
    return out;
}

StereoFrame Engine::process_frame(StereoFrame input, ListenMode listen) {
    drive_gain_ = drive_gain_ + gain_coefficient_ * (drive_target_ - drive_gain_);
    ceiling_gain_ = ceiling_gain_ + gain_coefficient_ * (ceiling_target_ - ceiling_gain_);

    // In single precision the glide stalls short of its target once a step is
    // below half an ulp; land on the target then, so a bypass really becomes
    // the clean delayed input.
    const float bypass_target = settings_.bypass ? 1.0f : 0.0f;
    const float mix = bypass_mix_ + bypass_coefficient_ * (bypass_target - bypass_mix_);
    bypass_mix_ = (mix == bypass_mix_ && mix != bypass_target) ? bypass_target : mix;

    const float c = ceiling_gain_;
    const float soft = soft_fraction_;
    const float plain_knee_start = c * (1.0f - soft);
    const FrameConstants k{c, soft, plain_knee_start, c - plain_knee_start, 0.001f * c};

    HistoryEntry history{LARGEST_FLOAT, -LARGEST_FLOAT, 0.0f, 0.0f};
    StereoFrame out{0.0f, 0.0f};
    out[0] = process_channel(channels_[0], input[0], listen, k, &history);
    if (channel_count_ == 2) out[1] = process_channel(channels_[1], input[1], listen, k, nullptr);

    dry_write_index_ = (dry_write_index_ + 1) % DRY_DELAY_LENGTH;
    history_[history_write_index_] = history;
    history_write_index_ = (history_write_index_ + 1) % HISTORY_LENGTH;
    return out;
}

}  // namespace ostrel
