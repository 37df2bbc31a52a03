#include "tarnwick/dsp/oversampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>
#include <limits>
#include <random>
#include <vector>

#include "tarnwick/dsp/flush_to_zero.h"

namespace tarnwick::dsp {
namespace {

template <std::size_t L>
void expect_symmetric_with_sum(const FirStage<L>& stage, float gain) {
    const auto& taps = stage.taps();
    float sum = 0.0f;
    for (std::size_t n = 0; n < L; ++n) {
        EXPECT_EQ(taps[n], taps[L - 1 - n]) << "tap " << n;
        sum += taps[n];
    }
    EXPECT_NEAR(sum, gain, 2e-6f);
}

TEST(Oversampler, TapsAreSymmetricAndSumToTheirGain) {
    const Oversampler os = Oversampler::create();
    expect_symmetric_with_sum(os.first_up(), 2.0f);
    expect_symmetric_with_sum(os.second_up(), 2.0f);
    expect_symmetric_with_sum(os.first_down(), 1.0f);
    expect_symmetric_with_sum(os.second_down(), 1.0f);
    // A half-band filter: the centre tap is half the gain before normalising,
    // and taps an even distance from the centre (other than it) are near zero.
    const auto& taps = os.second_down().taps();
    EXPECT_NEAR(taps[31], 0.5f, 0.01f);
    EXPECT_NEAR(taps[29], 0.0f, 1e-3f);
}

TEST(Oversampler, KaiserNormaliserIsTheSeriesAtBeta) {
    EXPECT_EQ(KAISER_I0_AT_BETA, static_cast<float>(bessel_i0_series(KAISER_BETA)));
}

TEST(Oversampler, FirStageMatchesDirectConvolution) {
    FirStage<23> stage;
    const std::vector<float> taps = design_halfband(11, 1.0f);
    stage.set_taps(taps);
    std::deque<float> history(23, 0.0f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n = 0; n < 200; ++n) {
        const float x = dist(rng);
        history.push_front(x);
        history.pop_back();
        float expected = 0.0f;
        for (std::size_t k = 0; k < 23; ++k)
            expected += history[k] * taps[k];
        ASSERT_EQ(stage.push_and_filter(x), expected) << "sample " << n;
    }
}

/// `count` values of uniform noise in [-1, 1).
std::vector<float> noise(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (float& x : values)
        x = dist(rng);
    return values;
}

/// Round trip of a base-rate signal through upsample and downsample.
std::vector<float> round_trip(Oversampler& os, const std::vector<float>& input) {
    std::vector<float> out;
    for (float x : input)
        out.push_back(os.downsample(os.upsample(x)));
    return out;
}

TEST(Oversampler, ImpulseReturnsCentredOn37Samples) {
    ScopedFlushToZero ftz;
    Oversampler os = Oversampler::create();
    const std::array<float, 4> first = os.upsample(1.0f);
    EXPECT_EQ(first[0], 0.0f);
    EXPECT_EQ(first[1], 0.0f);
    os.reset();

    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> out = round_trip(os, impulse);
    std::size_t peak = 0;
    for (std::size_t n = 1; n < out.size(); ++n) {
        if (std::fabs(out[n]) > std::fabs(out[peak])) peak = n;
    }
    EXPECT_EQ(peak, Oversampler::LATENCY);
    EXPECT_EQ(Oversampler::LATENCY, 37u);
    EXPECT_NEAR(out[37], 0.97f, 0.02f);
    EXPECT_NEAR(out[36], out[38], 1e-6f);
}

TEST(Oversampler, ConstantSettlesToUnity) {
    ScopedFlushToZero ftz;
    Oversampler os = Oversampler::create();
    const std::vector<float> out = round_trip(os, std::vector<float>(200, 1.0f));
    EXPECT_NEAR(out.back(), 1.0f, 1e-4f);
    const std::array<float, 4> up = os.upsample(1.0f);
    for (float v : up)
        EXPECT_NEAR(v, 1.0f, 1e-4f);
}

TEST(Oversampler, ResetForgetsThePast) {
    ScopedFlushToZero ftz;
    const std::vector<float> input = noise(300, 3);
    Oversampler fresh = Oversampler::create();
    Oversampler used = Oversampler::create();
    round_trip(used, input);
    used.reset();
    EXPECT_EQ(round_trip(used, input), round_trip(fresh, input));
}

// Block calls of any length, frame calls between them and a reset give the
// frame calls' bits, and is_finite sees the same stored inputs whichever kind
// of call stored them: an infinity makes the state non-finite until it has
// left every stage's window.
TEST(Oversampler, BlockCallsAgreeWithFrameCallsIncludingFiniteness) {
    ScopedFlushToZero ftz;
    std::vector<float> input = noise(1400, 7);
    input[150] = std::numeric_limits<float>::infinity();
    input[900] = std::numeric_limits<float>::quiet_NaN();

    const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    Oversampler by_frames = Oversampler::create();
    Oversampler mixed = Oversampler::create();
    constexpr std::size_t SIZES[] = {64, 1, 13, 40, 3, 64, 8, 27, 2, 64, 64, 5};
    bool seen_finite = false, seen_not_finite = false;
    std::size_t at = 0;
    for (std::size_t call = 0; at < input.size(); ++call) {
        const std::size_t n = std::min(SIZES[call % std::size(SIZES)], input.size() - at);
        if (at >= 1200 && at < 1300) {  // a reset while in block calls
            by_frames.reset();
            mixed.reset();
        }
        std::array<std::array<float, 4>, Oversampler::MAX_BLOCK> up{};
        std::array<float, Oversampler::MAX_BLOCK> down{};
        if (call % 5 == 4) {  // frame calls between the block calls
            for (std::size_t m = 0; m < n; ++m) {
                up[m] = mixed.upsample(input[at + m]);
                down[m] = mixed.downsample(up[m]);
            }
        } else {
            mixed.upsample_block(&input[at], n, up.data());
            mixed.downsample_block(up.data(), n, down.data());
        }
        for (std::size_t m = 0; m < n; ++m) {
            const std::array<float, 4> expected_up = by_frames.upsample(input[at + m]);
            const float expected_down = by_frames.downsample(expected_up);
            for (std::size_t j = 0; j < 4; ++j)
                ASSERT_EQ(bits(up[m][j]), bits(expected_up[j])) << "frame " << at + m;
            ASSERT_EQ(bits(down[m]), bits(expected_down)) << "frame " << at + m;
        }
        at += n;
        ASSERT_EQ(mixed.is_finite(), by_frames.is_finite()) << "after frame " << at;
        (by_frames.is_finite() ? seen_finite : seen_not_finite) = true;
    }
    EXPECT_TRUE(seen_finite && seen_not_finite);
}

}  // namespace
}  // namespace tarnwick::dsp
