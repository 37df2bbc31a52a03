#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine_test_support.h"
#include "tarnwick/dsp/float_ops.h"

namespace ostrel {
namespace {

using test::make_engine;
using test::run;

TEST(EngineSetup, CreateChecksRateBeforeChannelCount) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float rate;
        std::uint64_t channels;
        const char* error;
    };
    const Case cases[] = {
        {8000.0f, 1, nullptr},
        {384000.0f, 2, nullptr},
        {44100.0f, 2, nullptr},
        {7999.9f, 2, errors::UNSUPPORTED_SAMPLE_RATE},
        {384000.1f, 1, errors::UNSUPPORTED_SAMPLE_RATE},
        {kNaN, 2, errors::UNSUPPORTED_SAMPLE_RATE},
        {7999.9f, 3, errors::UNSUPPORTED_SAMPLE_RATE},
        {kNaN, 0, errors::UNSUPPORTED_SAMPLE_RATE},
        {48000.0f, 0, errors::UNSUPPORTED_CHANNEL_COUNT},
        {48000.0f, 3, errors::UNSUPPORTED_CHANNEL_COUNT},
    };
    for (const Case& c : cases) {
        const Result<Engine> r = Engine::create(c.rate, c.channels);
        if (c.error == nullptr) {
            EXPECT_TRUE(r.ok()) << c.rate << " Hz, " << c.channels << " channels";
        } else {
            ASSERT_FALSE(r.ok()) << c.rate << " Hz, " << c.channels << " channels";
            EXPECT_STREQ(r.error(), c.error);
        }
    }
}

TEST(EngineSetup, ConstructionHoldsBuiltInDefaults) {
    Result<Engine> r = Engine::create(48000.0f, 2);
    ASSERT_TRUE(r.ok());
    const Engine& e = r.value();
    EXPECT_EQ(e.ceiling_gain(), 0.96605086f);
    EXPECT_EQ(e.drive_gain(), 1.0f);
    EXPECT_EQ(e.bypass_mix(), 0.0f);
    EXPECT_EQ(e.hold_length(), 11520u);  // 60 ms at 192 kHz
    EXPECT_NEAR(e.release_coefficient(), std::exp(-1.0 / 11520.0), 1e-7);
    EXPECT_EQ(e.settings().ceiling_db, -0.3f);
    EXPECT_EQ(e.settings().split_hz, 120.0f);
}

TEST(EngineSetup, RejectedSettingsLeaveTheEngineAsItWas) {
    Engine a = make_engine();
    const std::vector<float> warmup = test::sine(1000.0, 0.9, 500);
    run(a, warmup);
    Engine b = a;  // a value type: the copy is the untouched reference

    Settings bad{};
    bad.drive_db = 12.0f;
    bad.ceiling_db = -12.0001f;
    const Status status = a.apply_settings(bad);
    ASSERT_FALSE(status.ok());
    EXPECT_STREQ(status.error(), errors::SETTING_OUT_OF_RANGE);

    const std::vector<float> more = test::sine(1000.0, 0.9, 300);
    const auto out_a = run(a, more);
    const auto out_b = run(b, more);
    ASSERT_EQ(std::memcmp(out_a.data(), out_b.data(), out_a.size() * sizeof(StereoFrame)), 0);
    EXPECT_EQ(a.settings().drive_db, 0.0f);
}

TEST(EngineSetup, FirstApplicationJumpsLaterOnesGlide) {
    Result<Engine> r = Engine::create(48000.0f, 1);
    Engine& e = r.value();
    Settings s{};
    s.drive_db = 12.0f;
    s.bypass = true;
    ASSERT_TRUE(e.apply_settings(s).ok());
    EXPECT_EQ(e.drive_gain(), tarnwick::dsp::db_to_gain(12.0f));
    EXPECT_EQ(e.bypass_mix(), 1.0f);

    // Changing only bypass recomputes but does not move the gain or the mix.
    s.bypass = false;
    ASSERT_TRUE(e.apply_settings(s).ok());
    EXPECT_EQ(e.drive_gain(), tarnwick::dsp::db_to_gain(12.0f));
    EXPECT_EQ(e.bypass_mix(), 1.0f);

    // Drive 0 -> 24 dB covers about 63 % of the linear way in 20 ms.
    s.drive_db = 0.0f;
    ASSERT_TRUE(e.apply_settings(s).ok());
    EXPECT_EQ(e.drive_gain(), tarnwick::dsp::db_to_gain(12.0f));
    ASSERT_TRUE(e.reset().ok());
    EXPECT_EQ(e.drive_gain(), 1.0f);
    s.drive_db = 24.0f;
    ASSERT_TRUE(e.apply_settings(s).ok());
    EXPECT_EQ(e.drive_gain(), 1.0f);
    run(e, std::vector<float>(960, 0.0f));
    const float target = tarnwick::dsp::db_to_gain(24.0f);
    const float fraction = (e.drive_gain() - 1.0f) / (target - 1.0f);
    EXPECT_NEAR(fraction, 1.0 - std::exp(-1.0), 0.002);

    // Reset makes the next application jump again.
    ASSERT_TRUE(e.reset().ok());
    EXPECT_EQ(e.drive_gain(), target);
}

TEST(EngineSetup, HoldAndSplitChangesApplyAtOnce) {
    Engine e = make_engine(44100.0f, 2);
    Settings s{};
    s.hold_ms = 10.0f;
    s.split_hz = 300.0f;
    ASSERT_TRUE(e.apply_settings(s).ok());
    EXPECT_EQ(e.hold_length(), tarnwick::dsp::to_count(10.0f * 0.001f * (4.0f * 44100.0f)));
    EXPECT_EQ(e.split_lowpass().a1,
              tarnwick::dsp::svf_lowpass(4.0f * 44100.0f, 300.0f, 0.70710677f).a1);
}

}  // namespace
}  // namespace ostrel
