// A preset row names the values it sets by parameter id; what it leaves out
// is the table's default, and a row that names no parameter, names one twice
// or leaves its range is not sound (the build stops on the factory table).

#include <gtest/gtest.h>

#include "ostrel/presets/factory_presets.h"

namespace ostrel {
namespace {

FactoryPreset row(std::array<PresetValue, PARAM_COUNT> set) {
    return {"key", "Name", "What it is for.", "Bass", {nullptr, nullptr, nullptr}, set};
}

TEST(PresetTable, ARowSetsWhatItNamesAndTheRestKeepTheirDefaults) {
    const FactoryPreset preset = row({{{"soft", 40.0f}, {"drive", 6.0f}}});
    std::array<float, PARAM_COUNT> want = default_values();
    want[DRIVE] = 6.0f;
    want[SOFT] = 40.0f;
    EXPECT_EQ(preset.values(), want);
    EXPECT_TRUE(preset_is_sound(preset));
    EXPECT_EQ(row({}).values(), default_values());
}

TEST(PresetTable, UnsoundRows) {
    const std::array<PresetValue, PARAM_COUNT> unsound[] = {
        {{{"gain", 6.0f}}},                    // no such parameter
        {{{"drive", 6.0f}, {"drive", 7.0f}}},  // named twice
        {{{"drive", 30.0f}}},                  // beyond the range
        {{{"bypass", 1.0f}}},                  // a preset never bypasses
    };
    for (const auto& set : unsound)
        EXPECT_FALSE(preset_is_sound(row(set))) << set[0].id;
}

}  // namespace
}  // namespace ostrel
