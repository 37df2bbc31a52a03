#include <gtest/gtest.h>

#include "engine_test_support.h"
#include "tarnwick/testing/allocation_counter.h"

namespace ostrel {
namespace {

TEST(EngineRealtime, NoHeapAllocationAfterCreate) {
    Result<Engine> r = Engine::create(48000.0f, 2);
    ASSERT_TRUE(r.ok());
    Engine& e = r.value();
    const auto signal = test::add(test::sine(45.0, 0.9, 4000), test::sine(3000.0, 1.5, 4000));
    MeterSnapshot snap{};
    Settings s{};

    tarnwick::testing::AllocationScope scope;
    tarnwick::dsp::ScopedFlushToZero ftz;
    (void)e.apply_settings(s);
    (void)e.reset();
    for (std::size_t n = 0; n < signal.size(); ++n) {
        if (n % 500 == 0) {
            s.drive_db = static_cast<float>(n % 24);
            s.bypass = !s.bypass;
            (void)e.apply_settings(s);
        }
        const auto mode = static_cast<ListenMode>(n % 3);
        e.process_frame({signal[n], signal[n]}, mode);
        if (n % 1600 == 0) e.take_snapshot(snap);
    }
    EXPECT_EQ(scope.count(), 0u);
}

}  // namespace
}  // namespace ostrel
