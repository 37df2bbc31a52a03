// The VST3 processor's audio thread beside a main thread that loads and saves
// the state back to back, as hosts do while playing. Under ThreadSanitizer
// this shows no race.

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "e2e_vst3_support.h"

namespace ostrel::e2e {
namespace {

TEST(Vst3Threads, StateLoadsAndSavesBesideProcessing) {
    auto p = make_vst3();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->activate(48000.0, 64));
    const auto blob = p->save_state();
    ASSERT_TRUE(blob);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    bool finite = true;
    std::thread audio([&] {
        std::vector<std::vector<float>> in(2, std::vector<float>(64)), out = in;
        for (std::size_t n = 0; !stop.load() || blocks.load() < 100; ++n) {
            for (std::size_t i = 0; i < 64; ++i) {
                in[0][i] = in[1][i] =
                    static_cast<float>(0.9 * std::sin(0.05 * static_cast<double>(n * 64 + i)));
            }
            p->process(in, out, 64);
            finite = finite && std::isfinite(out[0][63]) && std::isfinite(out[1][63]);
            blocks.fetch_add(1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(p->load_state(*blob));
        ASSERT_TRUE(p->save_state());
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite);
}

}  // namespace
}  // namespace ostrel::e2e
