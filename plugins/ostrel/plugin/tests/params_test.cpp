#include "plugin_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

TEST(Params, ClapIdsFollowTheHashRule) {
    PluginParams p;
    // h = h * 31 + byte, wrapping, then bit 31 cleared.
    std::uint64_t h = 0;
    for (char c : std::string("drive"))
        h = (h * 31 + static_cast<unsigned char>(c)) & 0xffffffffu;
    EXPECT_EQ(p.drive.clap_id(), static_cast<std::uint32_t>(h & 0x7fffffffu));
    const std::uint32_t ids[] = {p.drive.clap_id(), p.ceiling.clap_id(), p.split.clap_id(),
                                 p.hold.clap_id(),  p.soft.clap_id(),    p.bypass.clap_id()};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_LT(ids[i], 0x80000000u);
        EXPECT_EQ(p.index_of(ids[i]), i);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST(Params, ValueTextsAtNormalizedPoints) {
    PluginParams p;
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
        for (std::size_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
            EXPECT_EQ(p.float_param(i)->value_text(r.n), r.texts[i]) << r.n << " #" << i;
        }
    }
    EXPECT_EQ(BoolParam::value_text(0.0), "Off");
    EXPECT_EQ(BoolParam::value_text(0.5), "Off");
    EXPECT_EQ(BoolParam::value_text(0.6), "On");
    EXPECT_EQ(BoolParam::value_text(1.0), "On");
    // Defaults read back exactly through their reported normalized value.
    const char* defaults[] = {"0 dB", "-0.3 dB", "120 Hz", "60 ms", "0 %"};
    for (std::size_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        const FloatParamSpec& s = p.float_param(i)->spec();
        EXPECT_EQ(p.float_param(i)->value_text(s.to_normalized(s.default_value)), defaults[i]);
    }
    EXPECT_EQ(p.drive.value_text(12.5 / 24.0), "12.5 dB");
}

TEST(Params, TextEntry) {
    PluginParams p;
    const auto drive = [&](const char* t) { return p.drive.parse_text(t); };
    EXPECT_EQ(drive("3 dB"), 3.0 / 24.0);
    EXPECT_FALSE(drive("3dB"));
    EXPECT_EQ(p.ceiling.parse_text("  -6 dB  "), 0.5);
    EXPECT_EQ(drive("40"), 1.0);
    EXPECT_EQ(drive("3 dB dB"), 3.0 / 24.0);
    EXPECT_FALSE(drive("abc"));
    EXPECT_FALSE(drive(""));
    EXPECT_FALSE(drive("nan"));
    EXPECT_EQ(drive("inf"), 1.0);
    EXPECT_EQ(drive("-inf dB"), 0.0);
    EXPECT_EQ(drive("+6"), 0.25);
    EXPECT_FALSE(drive("3 DB"));
    EXPECT_TRUE(BoolParam::parse_text("TRUE"));
    EXPECT_TRUE(BoolParam::parse_text(" On "));
    EXPECT_FALSE(BoolParam::parse_text("1"));
    EXPECT_FALSE(BoolParam::parse_text("yes"));
}

TEST(Params, ModulationOffsetsTheNormalizedValue) {
    PluginParams p;
    p.drive.set_normalized(0.5);
    EXPECT_EQ(p.drive.plain(), 12.0f);
    p.drive.set_modulation(0.25);
    EXPECT_EQ(p.drive.plain(), 18.0f);
    EXPECT_EQ(p.drive.unmodulated_plain(), 12.0f);
    p.drive.set_modulation(0.9);
    EXPECT_EQ(p.drive.plain(), 24.0f);
    p.drive.set_modulation(0.0);
    EXPECT_EQ(p.drive.plain(), 12.0f);

    p.bypass.set_modulation(0.6);
    EXPECT_TRUE(p.bypass.value());
    EXPECT_FALSE(p.bypass.unmodulated_value());

    // The host resetting Ceiling to its reported default lands on -0.3 exactly.
    p.ceiling.set_normalized(CEILING_SPEC.to_normalized(-0.3f));
    EXPECT_EQ(p.ceiling.plain(), -0.3f);
    EXPECT_EQ(p.split.plain(), 120.0f);
}

}  // namespace
}  // namespace ostrel
