// The rules every value shares: what a value coming in is taken as, and the
// texts hosts show and accept.

#include "ostrel/core/param_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

TEST(ParamValues, WhatAValueComingInIsTakenAs) {
    struct Case {
        ParamIndex param;
        double plain;
        std::optional<float> taken;
    };
    const Case plain_cases[] = {
        {DRIVE, 12.5, 12.5f},        {DRIVE, 40.0, 24.0f},       {DRIVE, -1.0, 0.0f},
        {SPLIT, 1000.0, 300.0f},     {DRIVE, NaN, std::nullopt}, {DRIVE, INF, std::nullopt},
        {DRIVE, -INF, std::nullopt}, {BYPASS, 1.0, 1.0f},        {BYPASS, 0.51, 1.0f},
        {BYPASS, 0.5, 0.0f},         {BYPASS, 7.0, 1.0f},        {BYPASS, -3.0, 0.0f},
        {BYPASS, NaN, std::nullopt},
    };
    for (const Case& c : plain_cases)
        EXPECT_EQ(accepted_plain(PARAMS[c.param], c.plain), c.taken) << c.param << " " << c.plain;
    // A -0 at the range's end stays -0 on every processor (saved bytes).
    for (const ParamIndex p : {DRIVE, SOFT})
        EXPECT_TRUE(std::signbit(accepted_plain(PARAMS[p], -0.0).value_or(1.0f))) << p;
    struct Normalized {
        ParamIndex param;
        double normalized;
        std::optional<double> taken;
    };
    const Normalized normalized_cases[] = {
        {DRIVE, 0.25, 0.25},        {DRIVE, 1.5, 1.0},          {DRIVE, -0.5, 0.0},
        {DRIVE, NaN, std::nullopt}, {DRIVE, INF, std::nullopt}, {BYPASS, 0.6, 1.0},
        {BYPASS, 0.5, 0.0},         {BYPASS, 0.4, 0.0},
    };
    for (const Normalized& c : normalized_cases)
        EXPECT_EQ(accepted_normalized(PARAMS[c.param], c.normalized), c.taken)
            << c.param << " " << c.normalized;
    EXPECT_EQ(to_normalized(PARAMS[DRIVE], std::nanf("")), 0.0);
    EXPECT_EQ(from_normalized(PARAMS[DRIVE], NaN), 0.0f);
}

TEST(ParamValues, HostTextsAtNormalizedPoints) {
    struct Row {
        double n;
        const char* texts[5];
    };
    const Row rows[] = {
        {0.0, {"0 dB", "-12 dB", "40 Hz", "10 ms", "0 %"}},
        {0.5, {"12 dB", "-6 dB", "105 Hz", "82.5 ms", "50 %"}},
        {1.0, {"24 dB", "0 dB", "300 Hz", "300 ms", "100 %"}},
    };
    for (const Row& r : rows) {
        for (std::size_t i = 0; i < SOFT + 1; ++i) {
            EXPECT_EQ(value_text(PARAMS[i], r.n), r.texts[i]) << r.n << " #" << i;
        }
    }
    EXPECT_EQ(value_text(PARAMS[BYPASS], 0.0), "Off");
    EXPECT_EQ(value_text(PARAMS[BYPASS], 0.5), "Off");
    EXPECT_EQ(value_text(PARAMS[BYPASS], 0.6), "On");
    EXPECT_EQ(value_text(PARAMS[BYPASS], 1.0), "On");
    // Defaults read back exactly through their reported normalized value.
    const char* defaults[] = {"0 dB", "-0.3 dB", "120 Hz", "60 ms", "0 %"};
    for (std::size_t i = 0; i < SOFT + 1; ++i) {
        const ParamInfo& s = PARAMS[i];
        EXPECT_EQ(value_text(s, to_normalized(s, s.default_value)), defaults[i]);
    }
    EXPECT_EQ(value_text(PARAMS[DRIVE], 12.5 / 24.0), "12.5 dB");
}

TEST(ParamValues, TextEntry) {
    const auto drive = [](const char* t) { return parse_text(PARAMS[DRIVE], t); };
    EXPECT_EQ(drive("3 dB"), 3.0 / 24.0);
    EXPECT_FALSE(drive("3dB"));
    EXPECT_EQ(parse_text(PARAMS[CEILING], "  -6 dB  "), 0.5);
    EXPECT_EQ(drive("40"), 1.0);
    EXPECT_EQ(drive("3 dB dB"), 3.0 / 24.0);
    EXPECT_FALSE(drive("abc"));
    EXPECT_FALSE(drive(""));
    EXPECT_FALSE(drive("nan"));
    EXPECT_EQ(drive("inf"), 1.0);
    EXPECT_EQ(drive("-inf dB"), 0.0);
    EXPECT_EQ(drive("+6"), 0.25);
    EXPECT_FALSE(drive("3 DB"));
    EXPECT_EQ(parse_text(PARAMS[BYPASS], "TRUE"), 1.0);
    EXPECT_EQ(parse_text(PARAMS[BYPASS], " On "), 1.0);
    EXPECT_EQ(parse_text(PARAMS[BYPASS], "1"), 0.0);
    EXPECT_EQ(parse_text(PARAMS[BYPASS], "yes"), 0.0);
}

TEST(ParamValues, TheEditorsFieldReadsWhatAHostReads) {
    // The plain value a typed text gives, as the host's entry reads it.
    EXPECT_EQ(parse_plain(PARAMS[DRIVE], "3 dB"), 3.0f);
    EXPECT_EQ(parse_plain(PARAMS[DRIVE], " 7.5 "), 7.5f);
    EXPECT_EQ(parse_plain(PARAMS[DRIVE], "99"), 24.0f);
    EXPECT_EQ(parse_plain(PARAMS[SPLIT], "105 Hz"), 105.0f);
    EXPECT_FALSE(parse_plain(PARAMS[DRIVE], "3dB"));
    EXPECT_FALSE(parse_plain(PARAMS[DRIVE], "nan"));
    // The field alone takes a decimal comma; the host's entry keeps its rule.
    EXPECT_EQ(parse_typed(PARAMS[CEILING], "-0,3"), -0.3f);
    EXPECT_EQ(parse_typed(PARAMS[CEILING], "-6,5 dB"), -6.5f);
    EXPECT_EQ(parse_typed(PARAMS[DRIVE], " 7.5 "), 7.5f);
    EXPECT_FALSE(parse_typed(PARAMS[DRIVE], "1,000.5"));
    EXPECT_FALSE(parse_typed(PARAMS[DRIVE], "1,5,"));
    EXPECT_FALSE(parse_text(PARAMS[CEILING], "-0,3"));
    EXPECT_EQ(host_unit(PARAMS[DRIVE]), "dB");
    EXPECT_EQ(host_unit(PARAMS[BYPASS]), "");
}

}  // namespace
}  // namespace ostrel
