// The LV2 run path never allocates: control ports moving every block, a
// zero-length run, and the host drawing the strip's picture beside it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "lv2_test_host.h"
#include "ostrel/strip/strip_picture.h"
#include "tarnwick/testing/allocation_counter.h"

namespace ostrel::lv2 {
namespace {

TEST(Lv2Realtime, RunDoesNotAllocate) {
    testing::TestHost host;
    host.activate();
    // From the first block on, which starts the engine at the port values.
    tarnwick::testing::AllocationScope scope;
    for (int block = 0; block < 40; ++block) {
        host.controls[0] = static_cast<float>(block % 10);
        host.controls[5] = block % 7 == 0 ? 1.0f : 0.0f;
        host.run(block == 20 ? 0 : testing::TestHost::BLOCK);
    }
    EXPECT_EQ(scope.count(), 0u);
}

TEST(Lv2Realtime, RunBesideTheHostDrawingTheStripNeverAllocatesAndAsksForNewPictures) {
    testing::TestHost host(2, true, true);
    host.controls[DRIVE] = 18.0f;
    host.activate();
    struct Size {
        std::uint32_t width, max_height;
    };
    const std::vector<Size> sizes = {{80, 100}, {120, 60}, {200, 200}};
    std::atomic<bool> done{false};
    std::atomic<bool> wrong_surface{false};
    std::atomic<std::size_t> renders{0};
    // The host's GUI thread draws the strip at each size, over and over,
    // until the audio thread is done.
    std::thread drawer([&] {
        while (!done.load()) {
            for (const Size& size : sizes) {
                const InlineDisplaySurface* s = host.render_strip(size.width, size.max_height);
                const auto height =
                    static_cast<int>(strip::picture_height(size.width, size.max_height));
                if (s == nullptr || s->width != static_cast<int>(size.width) ||
                    s->height != height || s->stride != s->width * 4) {
                    wrong_surface = true;
                }
                ++renders;
            }
        }
    });
    constexpr int BLOCKS = 300;  // 3.2 s: 96 meter records
    std::size_t allocations = 0;
    {
        tarnwick::testing::AllocationScope scope;
        for (int block = 0; block < BLOCKS; ++block) {
            // Loud for the first second, then silence.
            for (std::uint32_t c = 0; c < 2; ++c) {
                for (std::uint32_t i = 0; i < testing::TestHost::BLOCK; ++i) {
                    const double t =
                        static_cast<double>(
                            static_cast<std::uint32_t>(block) * testing::TestHost::BLOCK + i) /
                        48000.0;
                    host.in[c][i] =
                        block < 94
                            ? static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * 220 * t))
                            : 0.0f;
                }
            }
            host.run();
        }
        allocations = scope.count();
    }
    // Until the drawer has drawn at every size at least once more.
    const std::size_t drawn = renders.load();
    while (renders.load() < drawn + sizes.size())
        std::this_thread::yield();
    done = true;
    drawer.join();
    EXPECT_EQ(allocations, 0u);
    EXPECT_FALSE(wrong_surface.load());
    // A picture asked for when the records changed it, never more often than
    // they came, and none once the silence had filled the history.
    const std::size_t records = BLOCKS * testing::TestHost::BLOCK / 1600;
    EXPECT_GT(host.draws_queued(), 10u);
    EXPECT_LE(host.draws_queued(), records);
    const std::size_t before_rest = host.draws_queued();
    for (int block = 0; block < 450; ++block)
        host.run();  // 4.8 s more of silence: the history is all rest by now
    const std::size_t at_rest = host.draws_queued();
    for (int block = 0; block < 100; ++block)
        host.run();
    EXPECT_GE(at_rest, before_rest);
    EXPECT_EQ(host.draws_queued(), at_rest);
}

}  // namespace
}  // namespace ostrel::lv2
