#pragma once

// A wait-free single-writer, single-reader mailbox that keeps only the newest
// record (a triple buffer). The writer never waits for the reader, spins or
// yields; the reader gets the newest whole record published since its last
// take, or nothing.

#include <array>
#include <atomic>
#include <cstdint>

namespace ostrel {

template <class T>
class LatestRecord {
  public:
    LatestRecord() = default;
    LatestRecord(const LatestRecord&) = delete;
    LatestRecord& operator=(const LatestRecord&) = delete;

    /// Writer: copies `value` in and makes it the newest record.
    void publish(const T& value) {
        slots_[back_] = value;
        const std::uint8_t previous =
            middle_.exchange(static_cast<std::uint8_t>(back_ | FRESH), std::memory_order_acq_rel);
        back_ = previous & INDEX;
    }

    /// Reader: the newest record published since the last take, if any.
    bool take(T& out) {
        if ((middle_.load(std::memory_order_relaxed) & FRESH) == 0) return false;
        const std::uint8_t previous = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = previous & INDEX;
        out = slots_[front_];
        return true;
    }

  private:
    static constexpr std::uint8_t INDEX = 0x3;
    static constexpr std::uint8_t FRESH = 0x4;

    // Each slot is owned by exactly one side at a time: the writer's back slot,
    // the reader's front slot, and the one parked in `middle_`.
    std::array<T, 3> slots_{};
    std::uint8_t back_ = 0;   // writer only
    std::uint8_t front_ = 1;  // reader only
    alignas(64) std::atomic<std::uint8_t> middle_{2};
};

}  // namespace ostrel
