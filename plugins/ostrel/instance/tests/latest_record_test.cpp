#include "latest_record.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

namespace ostrel {
namespace {

TEST(LatestRecord, TheReaderGetsOnlyTheNewest) {
    LatestRecord<int> mailbox;
    int v = 0;
    EXPECT_FALSE(mailbox.take(v));
    for (int i = 1; i <= 5; ++i)
        mailbox.publish(i);
    ASSERT_TRUE(mailbox.take(v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(mailbox.take(v));
    mailbox.publish(6);
    mailbox.publish(7);
    ASSERT_TRUE(mailbox.take(v));
    EXPECT_EQ(v, 7);
}

/// A large record whose every word carries the same sequence number, so a
/// torn copy shows up as mixed words.
struct Record {
    std::array<std::uint64_t, 512> words{};
};

TEST(LatestRecord, TwoThreadsSeeWholeRecordsInOrder) {
    LatestRecord<Record> mailbox;
    constexpr std::uint64_t kCount = 200000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        Record r;
        for (std::uint64_t i = 1; i <= kCount; ++i) {
            r.words.fill(i);
            mailbox.publish(r);
        }
        done.store(true);
    });
    std::uint64_t last = 0;
    std::uint64_t taken = 0;
    bool torn = false, out_of_order = false;
    Record r;
    for (;;) {
        const bool finished = done.load();
        while (mailbox.take(r)) {
            ++taken;
            for (std::uint64_t w : r.words)
                torn |= w != r.words[0];
            out_of_order |= r.words[0] <= last || r.words[0] > kCount;
            last = r.words[0];
        }
        if (finished) break;
    }
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_FALSE(out_of_order);
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(last, kCount);  // the newest record always arrives
}

}  // namespace
}  // namespace ostrel
