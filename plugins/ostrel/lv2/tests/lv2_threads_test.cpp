// LV2 lets a host save beside run(), and leaves the locking to the plug-in.
// The audio thread here does what hosts do there: writes the control ports
// before each block and connects the ports anew every cycle; the main thread
// saves back to back, or draws the strip's picture. Under ThreadSanitizer
// this shows no race: save() reads no port and the picture no meter, only
// what the audio thread published.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "lv2_test_host.h"

namespace ostrel::lv2 {
namespace {

using testing::StoredValue;
using testing::TestHost;

TEST(Lv2Threads, SavesBesideRunWithoutTouchingThePorts) {
    TestHost host;
    host.activate();
    host.run();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        for (int n = 0; !stop.load() || blocks.load() < 200; ++n) {
            host.controls[DRIVE] = static_cast<float>(n % 24);
            for (std::size_t i = 0; i < PARAM_COUNT; ++i)
                host.connect(param_port(i, 2), &host.controls[i]);
            host.run(64);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        StoredValue stored;
        ASSERT_EQ(host.save(stored), LV2_STATE_SUCCESS);
        ASSERT_NE(std::string(stored.bytes.data()).find("\"drive\""), std::string::npos);
    }
    stop.store(true);
    audio.join();
    EXPECT_GE(blocks.load(), 200);
}

TEST(Lv2Threads, DrawsTheStripBesideRun) {
    TestHost host(2, true, true);
    host.controls[DRIVE] = 24.0f;
    host.activate();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        for (int n = 0; !stop.load() || blocks.load() < 400; ++n) {
            for (std::uint32_t c = 0; c < 2; ++c) {
                for (std::uint32_t i = 0; i < 256; ++i)
                    host.in[c][i] = (n + static_cast<int>(i)) % 50 < 25 ? 0.8f : -0.8f;
            }
            host.run(256);
            blocks.fetch_add(1);
        }
    });
    bool drawn = true;
    for (int i = 0; i < 300; ++i)
        drawn = drawn &&
                host.render_strip(60u + static_cast<std::uint32_t>(i % 3) * 40u, 80) != nullptr;
    stop.store(true);
    audio.join();
    EXPECT_TRUE(drawn);
    EXPECT_GT(host.draws_queued(), 0u);
}

}  // namespace
}  // namespace ostrel::lv2
