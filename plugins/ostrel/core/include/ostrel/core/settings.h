#pragma once

// The engine's input record, built once per audio block from the parameters.

#include <array>

#include "ostrel/core/param_table.h"
#include "ostrel/core/param_values.h"
#include "ostrel/core/result.h"

namespace ostrel {

namespace errors {
inline constexpr const char* UNSUPPORTED_SAMPLE_RATE = "unsupported sample rate";
inline constexpr const char* UNSUPPORTED_CHANNEL_COUNT = "unsupported channel count";
inline constexpr const char* NON_FINITE_SETTING = "non-finite setting";
inline constexpr const char* SETTING_OUT_OF_RANGE = "setting out of range";
}  // namespace errors

/// Inclusive range of one setting.
struct SettingRange {
    float min;
    float max;
};

constexpr SettingRange range_of(ParamIndex index) {
    return {PARAMS[index].min, PARAMS[index].max};
}

inline constexpr SettingRange DRIVE_DB_RANGE = range_of(DRIVE);
inline constexpr SettingRange CEILING_DB_RANGE = range_of(CEILING);
inline constexpr SettingRange SPLIT_HZ_RANGE = range_of(SPLIT);
inline constexpr SettingRange HOLD_MS_RANGE = range_of(HOLD);
inline constexpr SettingRange SOFT_PERCENT_RANGE = range_of(SOFT);

/// Starts at the parameters' defaults.
struct Settings {
    float drive_db = PARAMS[DRIVE].default_value;           ///< dB of gain into the clipper
    float ceiling_db = PARAMS[CEILING].default_value;       ///< dBFS, highest output peak
    float split_hz = PARAMS[SPLIT].default_value;           ///< crossover between sub and top
    float hold_ms = PARAMS[HOLD].default_value;             ///< hold and release of the sub's peak
    float soft_percent = PARAMS[SOFT].default_value;        ///< knee of the top's clip
    bool bypass = switch_on(PARAMS[BYPASS].default_value);  ///< crossfade to the delayed dry input

    bool operator==(const Settings&) const = default;
};

/// Which field of the settings each continuous parameter sets, in field
/// order (the switch is the bypass flag).
struct SettingField {
    ParamIndex param;
    float Settings::*field;
};
inline constexpr std::array<SettingField, 5> SETTING_FIELDS{{
    {DRIVE, &Settings::drive_db},
    {CEILING, &Settings::ceiling_db},
    {SPLIT, &Settings::split_hz},
    {HOLD, &Settings::hold_ms},
    {SOFT, &Settings::soft_percent},
}};
static_assert(SETTING_FIELDS.size() + 1 == PARAM_COUNT, "every parameter reaches the settings");

/// The settings for plain values in host order (a switch as 0 or 1).
constexpr Settings settings_from(const std::array<float, PARAM_COUNT>& plain) {
    Settings s;
    for (const SettingField& f : SETTING_FIELDS)
        s.*f.field = plain[f.param];
    s.bypass = switch_on(plain[BYPASS]);
    return s;
}

/// Non-finite values are reported before any range is looked at; ranges are
/// checked in field order and the first failure wins.
Status validate(const Settings& settings);

}  // namespace ostrel
