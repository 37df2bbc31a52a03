#include <gtest/gtest.h>

#include <cmath>

#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/shapes.h"
#include "tarnwick/ui/text_format.h"
#include "tarnwick/ui/widgets.h"

namespace tarnwick::ui {
namespace {

TEST(TextFormat, FixedWithTiesToEvenAndNegativeZero) {
    const std::tuple<float, int, const char*> cases[] = {
        {0.125f, 2, "0.12"},     {0.375f, 2, "0.38"},   {2.5f, 0, "2"},      {3.5f, 0, "4"},
        {-0.4f, 0, "-0"},        {-3.04f, 1, "-3.0"},   {39.96f, 1, "40.0"}, {0.004f, 2, "0.00"},
        {-118.96f, 1, "-119.0"}, {42.666668f, 0, "43"},
    };
    for (const auto& [v, d, want] : cases)
        EXPECT_EQ(format_fixed(v, d), want) << v;
}

TEST(LevelBar, TextAndFill) {
    EXPECT_EQ(level_text(-60.0f), "\xE2\x88\x92\xE2\x88\x9E");
    EXPECT_EQ(level_text(-120.0f), "\xE2\x88\x92\xE2\x88\x9E");
    EXPECT_EQ(level_text(-30.0f), "-30.0 dB");
    EXPECT_EQ(level_text(-3.04f), "-3.0 dB");
    EXPECT_EQ(level_fraction(-60.0f), 0.0f);
    EXPECT_EQ(level_fraction(-30.0f), 0.5f);
    EXPECT_EQ(level_fraction(3.0f), 1.0f);
}

TEST(Shapes, ArcAndDiscGeometry) {
    const auto start = arc_points(ImVec2(0, 0), 33.12f, KNOB_START_ANGLE, KNOB_SWEEP, 0.0f);
    for (const ImVec2& p : start)
        EXPECT_NEAR(std::atan2(p.y, p.x), KNOB_START_ANGLE, 1e-5f);
    const auto full = arc_points(ImVec2(0, 0), 33.12f, KNOB_START_ANGLE, KNOB_SWEEP, 1.0f);
    EXPECT_NEAR(std::hypot(full[64].x, full[64].y), 31.62f, 1e-4f);
    // Lower left, straight up (middle), lower right.
    EXPECT_LT(full[0].x, 0.0f);
    EXPECT_GT(full[0].y, 0.0f);
    EXPECT_NEAR(full[32].x, 0.0f, 1e-4f);
    EXPECT_LT(full[32].y, 0.0f);
    EXPECT_GT(full[64].x, 0.0f);
    EXPECT_GT(full[64].y, 0.0f);

    EXPECT_EQ(gradient_mix(rgb(0x4E525A), rgb(0x1C1E22), 0.5f), IM_COL32(53, 56, 62, 255));
    EXPECT_EQ(gradient_mix(rgb(0x4E525A), rgb(0x1C1E22), 0.0f), rgb(0x4E525A));
    EXPECT_EQ(gradient_mix(IM_COL32(0, 0, 0, 10), IM_COL32(255, 255, 255, 20), 1.0f),
              IM_COL32(255, 255, 255, 255));
}

}  // namespace
}  // namespace tarnwick::ui
