#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ostrel/ui/draw_editor.h"

namespace ostrel::ui {
namespace {

TEST(StatusTexts, InitialRecord) {
    const ControlValues v;
    const StatusTexts t = status_texts(v, initial_snapshot());
    EXPECT_EQ(t.low_end, "\xE2\x80\x94");
    EXPECT_FALSE(t.low_end_known);
    EXPECT_EQ(t.comparison, "no sub playing");
    EXPECT_EQ(t.top_clipped, "not clipping");
    EXPECT_EQ(t.sub_and_room, "\xE2\x80\x94");
    EXPECT_FALSE(t.warning);
    EXPECT_EQ(t.in_level, "\xE2\x88\x92\xE2\x88\x9E");
    EXPECT_EQ(t.footer, "safety clip idle \xC2\xB7 0.8 ms latency");
    EXPECT_EQ(scope_span_text(initial_snapshot()), "43 ms");
    EXPECT_EQ(ceiling_label(-0.3f), "CEILING -0.3 dB");
}

TEST(StatusTexts, EdgeCases) {
    const ControlValues v;  // ceiling -0.3
    MeterSnapshot s = initial_snapshot();
    const auto top = [&](float db) {
        s.top_clip_db = db;
        return status_texts(v, s).top_clipped;
    };
    EXPECT_EQ(top(39.96f), "40.0 dB");
    EXPECT_EQ(top(40.0f), "no room left");
    EXPECT_EQ(top(0.04f), "0.0 dB");
    EXPECT_EQ(top(0.0f), "not clipping");
    EXPECT_EQ(top(std::numeric_limits<float>::quiet_NaN()), "not clipping");

    const auto sub = [&](float db) {
        s.sub_peak_db = db;
        return status_texts(v, s);
    };
    EXPECT_EQ(sub(-119.0f).sub_and_room, "\xE2\x80\x94");
    EXPECT_EQ(sub(-118.96f).sub_and_room, "-119.0 dBFS \xC2\xB7 118.7 dB");
    EXPECT_TRUE(sub(-1.2f).warning);
    EXPECT_FALSE(sub(-1.3f).warning);
    EXPECT_EQ(sub(2.0f).sub_and_room, "2.0 dBFS \xC2\xB7 0.0 dB");
    EXPECT_FALSE(sub(std::numeric_limits<float>::quiet_NaN()).warning);

    s.safety_clip_db = 0.004f;
    EXPECT_NE(status_texts(v, s).footer.find("safety clip 0.00 dB"), std::string::npos);
    s.low_end_change_db = -0.4f;
    s.plain_low_end_change_db = -7.6f;
    EXPECT_EQ(status_texts(v, s).low_end, "-0 dB");
    EXPECT_EQ(status_texts(v, s).comparison, "plain clip: -8 dB");

    for (auto [rate, span, latency] :
         {std::tuple{44100.0f, "46 ms", "0.8 ms"}, std::tuple{48000.0f, "43 ms", "0.8 ms"},
          std::tuple{96000.0f, "21 ms", "0.4 ms"}, std::tuple{0.0f, "2048000 ms", "37000.0 ms"}}) {
        s.sample_rate = rate;
        EXPECT_EQ(scope_span_text(s), span) << rate;
        EXPECT_NE(status_texts(v, s).footer.find(std::string(latency) + " latency"),
                  std::string::npos)
            << rate;
    }
}

}  // namespace
}  // namespace ostrel::ui
