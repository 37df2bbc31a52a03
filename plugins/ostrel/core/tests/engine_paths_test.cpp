// The fast path (process_frames) against the reference path (process_frame):
// the same output samples and snapshots, bit for bit, over a table
// of signals, rates, channel counts, listen modes, settings glides, bypass
// switching and non-finite bursts followed by a reset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "tarnwick/dsp/isa.h"

namespace ostrel::test {
namespace {

enum class Signal { SubAndTop, Noise, Impulses, Silence, Denormal, NonFiniteBursts };

float sample(Signal s, std::size_t n, std::size_t channel, float rate, std::mt19937& rng) {
    const double t = static_cast<double>(n) / static_cast<double>(rate);
    const double tau = 2.0 * std::numbers::pi;
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    switch (s) {
        case Signal::SubAndTop:
            return static_cast<float>(0.8 * std::sin(tau * 45.0 * t) +
                                      (channel == 0 ? 0.9 : 0.7) * std::sin(tau * 2500.0 * t));
        case Signal::Noise:
            return 1.5f * unit(rng);
        case Signal::Impulses:
            return n % 997 == 0 ? (channel == 0 ? 2.0f : -1.5f) : 0.0f;
        case Signal::Silence:
            return 0.0f;
        case Signal::Denormal:
            return 1e-39f * unit(rng);
        case Signal::NonFiniteBursts: {
            const std::size_t phase = n % 3000;
            if (phase == 1000) return std::numeric_limits<float>::quiet_NaN();
            if (phase == 1001) return channel == 0 ? INFINITY : -INFINITY;
            if (phase == 1002) return std::numeric_limits<float>::max();
            return 0.5f * unit(rng);
        }
    }
    return 0.0f;
}

/// The same bits, word by word; a NaN matches any NaN. (Which NaN an
/// operation with two NaN operands gives depends on the order the compiler
/// puts them in, and NaN never leaves the plug-in, which resets on it.)
bool same_bits(const void* a, const void* b, std::size_t bytes) {
    for (std::size_t at = 0; at + sizeof(float) <= bytes; at += sizeof(float)) {
        float x, y;
        std::memcpy(&x, static_cast<const char*>(a) + at, sizeof x);
        std::memcpy(&y, static_cast<const char*>(b) + at, sizeof y);
        if (std::memcmp(&x, &y, sizeof x) != 0 && !(std::isnan(x) && std::isnan(y))) return false;
    }
    return true;
}

struct Case {
    Signal signal;
    float rate;
    std::uint64_t channels;
    ListenMode listen;
};

/// Runs both paths side by side for `frames` frames in blocks of random
/// sizes, with settings changes, bypass switches and snapshots along the way.
void expect_same_paths(const Case& c, std::size_t frames) {
    Settings settings;
    settings.drive_db = 18.0f;
    settings.soft_percent = 40.0f;
    Engine reference = make_engine(c.rate, c.channels, settings);
    Engine fast = make_engine(c.rate, c.channels, settings);
    std::mt19937 rng(11), block_sizes(12);
    std::uniform_int_distribution<std::uint32_t> block(1, 200);
    std::vector<float> in_left, in_right, left, right;
    tarnwick::dsp::ScopedFlushToZero ftz;
    const std::string what = "signal " + std::to_string(static_cast<int>(c.signal)) + " at " +
                             std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) +
                             " ch, listen " + std::to_string(static_cast<int>(c.listen));
    for (std::size_t start = 0; start < frames;) {
        const std::uint32_t n =
            static_cast<std::uint32_t>(std::min<std::size_t>(block(block_sizes), frames - start));
        in_left.resize(n);
        in_right.resize(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            in_left[i] = sample(c.signal, start + i, 0, c.rate, rng);
            in_right[i] = sample(c.signal, start + i, 1, c.rate, rng);
        }
        left = in_left;
        right = in_right;
        fast.process_frames(left.data(), c.channels == 2 ? right.data() : nullptr, n, c.listen);
        for (std::uint32_t i = 0; i < n; ++i) {
            const StereoFrame out = reference.process_frame({in_left[i], in_right[i]}, c.listen);
            ASSERT_TRUE(same_bits(&out[0], &left[i], sizeof(float)))
                << what << ", frame " << start + i << ": " << out[0] << " vs " << left[i];
            if (c.channels == 2) {
                ASSERT_TRUE(same_bits(&out[1], &right[i], sizeof(float)))
                    << what << ", right frame " << start + i;
            }
        }
        start += n;

        // Now and then: a snapshot, a settings glide or a bypass switch alone,
        // a reset after a non-finite burst.
        if (start / 1600 != (start - n) / 1600) {
            MeterSnapshot a, b;
            reference.take_snapshot(a);
            fast.take_snapshot(b);
            ASSERT_TRUE(same_bits(&a, &b, sizeof a)) << what << ", snapshot at " << start;
        }
        if (start / 2500 != (start - n) / 2500 && (start / 2500) % 2 == 1) {
            // A bypass switch alone: the first while the gains sit still.
            settings.bypass = !settings.bypass;
            ASSERT_TRUE(reference.apply_settings(settings).ok());
            ASSERT_TRUE(fast.apply_settings(settings).ok());
        } else if (start / 2500 != (start - n) / 2500) {
            settings.drive_db = static_cast<float>(rng() % 25);
            settings.ceiling_db = -static_cast<float>(rng() % 13);
            settings.split_hz = 40.0f + static_cast<float>(rng() % 261);
            settings.hold_ms = 10.0f + static_cast<float>(rng() % 291);
            settings.soft_percent = static_cast<float>(rng() % 101);
            settings.bypass = rng() % 4 == 0;
            ASSERT_TRUE(reference.apply_settings(settings).ok());
            ASSERT_TRUE(fast.apply_settings(settings).ok());
        }
        if (c.signal == Signal::NonFiniteBursts && start / 3000 != (start - n) / 3000) {
            (void)reference.reset();
            (void)fast.reset();
        }
    }
}

/// Runs `check` on every instruction-set path this build holds that this
/// processor runs (the one chosen at load, and each other one forced), and
/// says which it could not run.
template <class Check>
void on_every_isa(const Check& check) {
    using tarnwick::dsp::Isa;
    const Isa chosen = tarnwick::dsp::active_isa();
    for (const Isa isa : {Isa::Baseline, Isa::Avx2}) {
        if (!tarnwick::dsp::use_isa(isa)) {
            std::printf("(%s: not on this processor or in this build)\n",
                        tarnwick::dsp::isa_name(isa));
            continue;
        }
        SCOPED_TRACE(tarnwick::dsp::isa_name(isa));
        check();
        if (::testing::Test::HasFatalFailure()) break;
    }
    tarnwick::dsp::use_isa(chosen);
}

TEST(EnginePaths, FastPathIsBitIdenticalToTheReferenceOnEveryInstructionSet) {
    const Signal signals[] = {Signal::SubAndTop, Signal::Noise,    Signal::Impulses,
                              Signal::Silence,   Signal::Denormal, Signal::NonFiniteBursts};
    on_every_isa([&] {
        for (Signal s : signals) {
            for (float rate : {8000.0f, 44100.0f, 96000.0f, 384000.0f}) {
                for (std::uint64_t channels : {1u, 2u}) {
                    expect_same_paths({s, rate, channels, ListenMode::Normal}, 12000);
                    if (HasFatalFailure()) return;
                }
            }
        }
    });
}

TEST(EnginePaths, EveryListenModeMatches) {
    for (ListenMode listen : {ListenMode::Normal, ListenMode::Plain, ListenMode::Delta}) {
        for (std::uint64_t channels : {1u, 2u}) {
            expect_same_paths({Signal::SubAndTop, 48000.0f, channels, listen}, 20000);
            expect_same_paths({Signal::Noise, 48000.0f, channels, listen}, 8000);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(EnginePaths, PathsCanFollowEachOther) {
    // The state lives in one place: frames may switch paths at any block.
    Engine a = make_engine(48000.0f, 2), b = make_engine(48000.0f, 2);
    std::mt19937 rng(5);
    tarnwick::dsp::ScopedFlushToZero ftz;
    for (int block = 0; block < 200; ++block) {
        std::vector<float> left(37), right(37);
        for (std::size_t i = 0; i < 37; ++i) {
            left[i] = sample(Signal::Noise, i, 0, 48000.0f, rng);
            right[i] = sample(Signal::Noise, i, 1, 48000.0f, rng);
        }
        std::vector<float> l2 = left, r2 = right;
        b.process_frames(l2.data(), r2.data(), 37, ListenMode::Normal);
        for (std::size_t i = 0; i < 37; ++i) {
            StereoFrame out{};
            if (block % 2 == 0) {
                out = a.process_frame({left[i], right[i]}, ListenMode::Normal);
            } else {
                float l = left[i], r = right[i];
                a.process_frames(&l, &r, 1, ListenMode::Normal);
                out = {l, r};
            }
            ASSERT_TRUE(same_bits(&out[0], &l2[i], sizeof(float))) << block << ":" << i;
            ASSERT_TRUE(same_bits(&out[1], &r2[i], sizeof(float))) << block << ":" << i;
        }
    }
}

}  // namespace
}  // namespace ostrel::test
