#pragma once

// The engine's input record, built once per audio block from the parameters.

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

inline constexpr SettingRange DRIVE_DB_RANGE{0.0f, 24.0f};
inline constexpr SettingRange CEILING_DB_RANGE{-12.0f, 0.0f};
inline constexpr SettingRange SPLIT_HZ_RANGE{40.0f, 300.0f};
inline constexpr SettingRange HOLD_MS_RANGE{10.0f, 300.0f};
inline constexpr SettingRange SOFT_PERCENT_RANGE{0.0f, 100.0f};

struct Settings {
    float drive_db = 0.0f;      ///< dB of gain into the clipper
    float ceiling_db = -0.3f;   ///< dBFS, highest output peak
    float split_hz = 120.0f;    ///< crossover between sub and top
    float hold_ms = 60.0f;      ///< hold and release time of the sub's peak
    float soft_percent = 0.0f;  ///< knee of the top's clip
    bool bypass = false;        ///< crossfade to the delayed dry input
};

/// Non-finite values are reported before any range is looked at; ranges are
/// checked in field order and the first failure wins.
Status validate(const Settings& settings);

}  // namespace ostrel
