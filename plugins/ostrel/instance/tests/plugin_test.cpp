#include "plugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

/// Runs one block of `frames` stereo frames of a quiet tone.
ProcessStatus run_block(Plugin& p, std::uint32_t frames) {
    std::vector<float> left(frames, 0.25f), right(frames, -0.25f);
    float* channels[2] = {left.data(), right.data()};
    tarnwick::dsp::ScopedFlushToZero ftz;
    return p.process({channels, 2, frames});
}

/// 1 when a meter record arrived since the last look, else 0.
int drain(SharedState& s) {
    MeterSnapshot m;
    return s.meters.take(m) ? 1 : 0;
}

TEST(Plugin, SnapshotsFallEveryThirtiethOfASecond) {
    Plugin p;
    ASSERT_TRUE(p.initialize(2, 48000.0f));
    EXPECT_EQ(p.meter_interval(), 1600u);
    p.reset();
    // Blocks of 512: snapshots in the 4th, 7th, 10th block.
    std::vector<int> pushes;
    for (int block = 1; block <= 10; ++block) {
        run_block(p, 512);
        if (drain(*p.shared()) > 0) pushes.push_back(block);
    }
    EXPECT_EQ(pushes, (std::vector<int>{4, 7, 10}));

    // Two snapshots in one block: the editor sees the newest.
    p.reset();
    run_block(p, 4096);
    EXPECT_EQ(drain(*p.shared()), 1);
    EXPECT_EQ(p.frames_since_snapshot(), 896u);

    p.reset();
    run_block(p, 8192);
    EXPECT_EQ(drain(*p.shared()), 1);

    EXPECT_EQ(p.frames_since_snapshot(), 192u);
    EXPECT_EQ(run_block(p, 0), ProcessStatus::KeepAlive);
    EXPECT_EQ(p.frames_since_snapshot(), 192u);
}

TEST(Plugin, ListenModeNeedsTheEditorShowing) {
    // DELTA of a quiet tone is near silence; normal output is not.
    const auto level = [](Plugin& p) {
        std::vector<float> left(4800, 0.25f), right(4800, 0.25f);
        float* channels[2] = {left.data(), right.data()};
        tarnwick::dsp::ScopedFlushToZero ftz;
        p.process({channels, 2, 4800});
        return std::fabs(left.back());
    };
    struct Case {
        bool showing;
        std::uint8_t listen;
        bool delta;
    };
    const Case cases[] = {{false, 2, false}, {true, 2, true}, {true, 3, false}, {true, 255, false}};
    for (const Case& c : cases) {
        Plugin p;
        ASSERT_TRUE(p.initialize(2, 48000.0f));
        p.reset();
        p.params()->editor_state.showing = c.showing;
        p.shared()->listen = c.listen;
        const float out = level(p);
        if (c.delta) {
            EXPECT_LT(out, 0.01f) << int(c.listen);
        } else {
            EXPECT_GT(out, 0.2f) << int(c.listen);
        }
    }
}

TEST(Plugin, FailedInitializeKeepsThePreviousEngine) {
    Plugin p;
    EXPECT_FALSE(p.initialize(2, 7999.0f));
    EXPECT_FALSE(p.has_engine());
    EXPECT_EQ(run_block(p, 64), ProcessStatus::Normal);
    ASSERT_TRUE(p.initialize(1, 44100.0f));
    EXPECT_EQ(p.meter_interval(), 1470u);
    EXPECT_FALSE(p.initialize(2, 7999.0f));
    EXPECT_TRUE(p.has_engine());
    EXPECT_EQ(p.meter_interval(), 1470u);
    // A value out of range cannot reach the engine: every way in clamps it.
    (*p.params())[DRIVE].set_plain(30.0f);
    EXPECT_EQ((*p.params())[DRIVE].plain(), 24.0f);
    EXPECT_TRUE(p.initialize(1, 44100.0f));
}

TEST(Plugin, MonoEngineLeavesTheSecondChannelSilent) {
    Plugin p;
    ASSERT_TRUE(p.initialize(1, 48000.0f));
    p.reset();
    std::vector<float> left(256, 0.5f), right(256, 0.5f);
    float* channels[2] = {left.data(), right.data()};
    tarnwick::dsp::ScopedFlushToZero ftz;
    p.process({channels, 2, 256});
    for (float v : right)
        ASSERT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace ostrel
