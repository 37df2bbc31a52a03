// The LV2 run path never allocates: control ports moving every block and a
// zero-length run.

#include <gtest/gtest.h>

#include "lv2_test_host.h"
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

}  // namespace
}  // namespace ostrel::lv2
