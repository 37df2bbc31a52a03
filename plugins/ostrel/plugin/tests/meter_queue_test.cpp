#include "meter_queue.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace ostrel {
namespace {

TEST(MeterQueue, ForcePushDropsTheOldest) {
    BoundedQueue<int, 2> q;
    int v = 0;
    EXPECT_FALSE(q.pop(v));
    for (int i = 1; i <= 5; ++i)
        q.force_push(i);
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 4);
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(q.pop(v));
    q.force_push(6);
    ASSERT_TRUE(q.pop(v));
    EXPECT_EQ(v, 6);
}

/// A large record whose every word carries the same sequence number, so a
/// torn copy shows up as mixed words.
struct Record {
    std::array<std::uint64_t, 512> words{};
};

TEST(MeterQueue, TwoThreadsSeeWholeRecordsInOrder) {
    BoundedQueue<Record, 2> q;
    constexpr std::uint64_t kCount = 200000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        Record r;
        for (std::uint64_t i = 1; i <= kCount; ++i) {
            r.words.fill(i);
            q.force_push(r);
        }
        done.store(true);
    });
    std::uint64_t last = 0;
    std::uint64_t popped = 0;
    bool torn = false, out_of_order = false;
    Record r;
    for (;;) {
        const bool finished = done.load();
        while (q.pop(r)) {
            ++popped;
            for (std::uint64_t w : r.words)
                torn |= w != r.words[0];
            out_of_order |= r.words[0] <= last || r.words[0] > kCount;
            last = r.words[0];
        }
        if (finished) break;
    }
    producer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(out_of_order);
    EXPECT_GT(popped, 0u);
    EXPECT_EQ(last, kCount);  // the newest record always survives
}

}  // namespace
}  // namespace ostrel
