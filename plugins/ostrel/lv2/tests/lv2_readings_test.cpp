// The meters' readings on the LV2 output ports: after each block they hold
// the newest meter record's readings, each within its port's range, at the
// ports after every port a saved session knows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "lv2_test_host.h"
#include "ostrel/core/engine.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel::lv2 {
namespace {

using testing::TestHost;

/// A 45 Hz sub under a 3 kHz tone, the right channel a little quieter.
float known_input(std::size_t n, std::uint32_t channel) {
    const double t = static_cast<double>(n) / 48000.0;
    const double level = channel == 0 ? 1.0 : 0.8;
    return static_cast<float>(level * (0.45 * std::sin(2.0 * std::numbers::pi * 45.0 * t) +
                                       0.4 * std::sin(2.0 * std::numbers::pi * 3000.0 * t)));
}

/// The engine's own record after `frames` frames of the known input, taken
/// at the meter interval as the plug-in takes them.
MeterSnapshot newest_record(std::uint32_t channels, const Settings& settings, std::size_t frames) {
    tarnwick::dsp::ScopedFlushToZero ftz;
    Engine engine = Engine::create(48000.0f, channels).value();
    EXPECT_TRUE(engine.apply_settings(settings).ok());
    (void)engine.reset();
    constexpr std::size_t INTERVAL = 48000 / 30;
    MeterSnapshot record{};
    std::vector<float> left(INTERVAL), right(INTERVAL);
    for (std::size_t start = 0; start + INTERVAL <= frames; start += INTERVAL) {
        for (std::size_t i = 0; i < INTERVAL; ++i) {
            left[i] = known_input(start + i, 0);
            right[i] = known_input(start + i, 1);
        }
        engine.process_frames(left.data(), channels == 2 ? right.data() : nullptr, INTERVAL,
                              ListenMode::Normal);
        engine.take_snapshot(record);
    }
    return record;
}

TEST(Lv2Readings, ThePortsHoldTheNewestRecordsReadingsAfterTheSessionsPorts) {
    for (const std::uint32_t channels : {2u, 1u}) {
        SCOPED_TRACE(channels == 2 ? "stereo" : "mono");
        // The ports a saved session knows end with the audio outputs.
        EXPECT_EQ(reading_port(0, channels), channels == 2 ? 11u : 9u);
        TestHost host(channels);
        ASSERT_TRUE(host.loaded());
        host.controls[DRIVE] = 18.0f;
        host.activate();
        constexpr std::size_t BLOCKS = 94;  // 48128 frames: the last record at 48000
        for (std::size_t b = 0; b < BLOCKS; ++b) {
            for (std::uint32_t c = 0; c < channels; ++c) {
                for (std::uint32_t i = 0; i < TestHost::BLOCK; ++i)
                    host.in[c][i] = known_input(b * TestHost::BLOCK + i, c);
            }
            host.run();
        }
        Settings settings;
        settings.drive_db = 18.0f;
        const HostReadings expected =
            host_readings_of(newest_record(channels, settings, BLOCKS * TestHost::BLOCK));
        const float values[READING_COUNT] = {expected.top_clip_db, expected.low_end_change_db,
                                             expected.sub_peak_db, expected.room_db,
                                             expected.in_peak_db,  expected.out_peak_db};
        for (std::size_t i = 0; i < READING_COUNT; ++i) {
            const ReadingPort& port = READING_PORTS[i];
            EXPECT_EQ(host.readings[i], std::clamp(values[i], port.minimum, port.maximum))
                << port.symbol;
        }
        // The input is driven hard: the readings say so.
        EXPECT_GT(host.readings[TOP_CLIPPED], 3.0f);
        EXPECT_GT(host.readings[INPUT_PEAK], 10.0f);
        EXPECT_LE(host.readings[OUTPUT_PEAK], 0.0f);
        EXPECT_EQ(host.readings[ROOM_LEFT], 0.0f);  // the sub alone passes the ceiling
    }
}

TEST(Lv2Readings, SilenceReadsAtRestAndAnInactivePluginWritesRest) {
    TestHost host;
    host.activate();
    for (int b = 0; b < 10; ++b)
        host.run();
    EXPECT_EQ(host.readings[TOP_CLIPPED], 0.0f);
    EXPECT_EQ(host.readings[LOW_END_CHANGED], 0.0f);  // no sub: no reading
    EXPECT_EQ(host.readings[SUB_PEAK], -120.0f);
    EXPECT_EQ(host.readings[INPUT_PEAK], -120.0f);
    EXPECT_EQ(host.readings[OUTPUT_PEAK], -120.0f);
    // No sub holds any room back.
    EXPECT_EQ(host.readings[ROOM_LEFT], PARAMS[CEILING].default_value - SILENT_PEAK_DB);

    TestHost never_active;
    never_active.run();
    for (std::size_t i = 0; i < READING_COUNT; ++i)
        EXPECT_TRUE(std::isfinite(never_active.readings[i])) << READING_PORTS[i].symbol;
}

}  // namespace
}  // namespace ostrel::lv2
