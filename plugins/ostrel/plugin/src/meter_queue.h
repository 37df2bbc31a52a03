#pragma once

// A bounded lock-free array queue with force push: when full, the producer
// drops the oldest record instead of waiting. Slots carry sequence stamps
// (the classic bounded MPMC array queue); records are copied in and out.

#include <atomic>
#include <cstddef>
#include <optional>
#include <thread>

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace ostrel {

/// Spins (doubling the pause count) a few times, then yields the time slice.
class Backoff {
  public:
    void spin() {
        for (unsigned i = 0; i < (1u << (step_ < kSpinLimit ? step_ : kSpinLimit)); ++i)
            pause();
        if (step_ <= kSpinLimit) ++step_;
    }
    void snooze() {
        if (step_ <= kSpinLimit) {
            for (unsigned i = 0; i < (1u << step_); ++i)
                pause();
        } else {
            std::this_thread::yield();
        }
        if (step_ <= kYieldLimit) ++step_;
    }

  private:
    static void pause() {
#if defined(__x86_64__) || defined(_M_X64)
        _mm_pause();
#endif
    }
    static constexpr unsigned kSpinLimit = 6;
    static constexpr unsigned kYieldLimit = 10;
    unsigned step_ = 0;
};

template <class T, std::size_t Capacity>
class BoundedQueue {
    static_assert(Capacity >= 1);

  public:
    BoundedQueue() {
        for (std::size_t i = 0; i < Capacity; ++i)
            slots_[i].stamp.store(i, std::memory_order_relaxed);
    }
    BoundedQueue(const BoundedQueue&) = delete;
    BoundedQueue& operator=(const BoundedQueue&) = delete;

    /// Stores `value`; when the queue is full the oldest record is discarded.
    void force_push(const T& value) {
        Backoff backoff;
        std::size_t tail = tail_.load(std::memory_order_relaxed);
        for (;;) {
            const std::size_t index = tail & (kOneLap - 1);
            const std::size_t lap = tail & ~(kOneLap - 1);
            const std::size_t new_tail = index + 1 < Capacity ? tail + 1 : lap + kOneLap;
            Slot& slot = slots_[index];
            const std::size_t stamp = slot.stamp.load(std::memory_order_acquire);
            if (tail == stamp) {
                // The slot is free: claim it.
                if (tail_.compare_exchange_weak(tail, new_tail, std::memory_order_seq_cst,
                                                std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.stamp.store(tail + 1, std::memory_order_release);
                    return;
                }
                backoff.spin();
            } else if (stamp + kOneLap == tail + 1) {
                // Full: move the head past the oldest record and take its slot.
                std::atomic_thread_fence(std::memory_order_seq_cst);
                std::size_t head = tail - kOneLap;
                const std::size_t new_head = new_tail - kOneLap;
                if (head_.compare_exchange_weak(head, new_head, std::memory_order_seq_cst,
                                                std::memory_order_relaxed)) {
                    tail_.store(new_tail, std::memory_order_seq_cst);
                    slot.value = value;
                    slot.stamp.store(tail + 1, std::memory_order_release);
                    return;
                }
                backoff.spin();
                tail = tail_.load(std::memory_order_relaxed);
            } else {
                // A pop is still emptying the slot.
                backoff.snooze();
                tail = tail_.load(std::memory_order_relaxed);
            }
        }
    }

    /// Removes and returns the oldest record into `out`; false when empty.
    bool pop(T& out) {
        Backoff backoff;
        std::size_t head = head_.load(std::memory_order_relaxed);
        for (;;) {
            const std::size_t index = head & (kOneLap - 1);
            const std::size_t lap = head & ~(kOneLap - 1);
            Slot& slot = slots_[index];
            const std::size_t stamp = slot.stamp.load(std::memory_order_acquire);
            if (head + 1 == stamp) {
                const std::size_t new_head = index + 1 < Capacity ? head + 1 : lap + kOneLap;
                if (head_.compare_exchange_weak(head, new_head, std::memory_order_seq_cst,
                                                std::memory_order_relaxed)) {
                    out = slot.value;
                    slot.stamp.store(head + kOneLap, std::memory_order_release);
                    return true;
                }
                backoff.spin();
            } else if (stamp == head) {
                std::atomic_thread_fence(std::memory_order_seq_cst);
                if (tail_.load(std::memory_order_relaxed) == head) return false;
                backoff.spin();
                head = head_.load(std::memory_order_relaxed);
            } else {
                backoff.snooze();
                head = head_.load(std::memory_order_relaxed);
            }
        }
    }

  private:
    static constexpr std::size_t next_power_of_two(std::size_t n) {
        std::size_t p = 1;
        while (p <= n)
            p <<= 1;
        return p;
    }
    /// One lap of positions: larger than the capacity, a power of two.
    static constexpr std::size_t kOneLap = next_power_of_two(Capacity);

    struct Slot {
        std::atomic<std::size_t> stamp{0};
        T value{};
    };

    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    Slot slots_[Capacity];
};

}  // namespace ostrel
