#include "tarnwick/dsp/svf_lanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace tarnwick::dsp {
namespace {

bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two bands side by side in lanes give, lane by lane, the bits of four
// separate float filters, and their states survive packing and unpacking.
TEST(SvfLanes, PairedBandsGiveTheFloatFiltersBits) {
    const SvfCoefficients low = svf_lowpass(192000.0f, 120.0f, BUTTERWORTH_Q);
    const SvfCoefficients high = svf_highpass(192000.0f, 120.0f, BUTTERWORTH_Q);
    Lr4Pair<float> left, right;
    Lr4Pair<F32x4> lanes;
    const auto float_c = Lr4Pair<float>::coefficients(low, high);
    const auto lane_c = Lr4Pair<F32x4>::coefficients(low, high);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> signal(-2.0f, 2.0f);
    for (int n = 0; n < 5000; ++n) {
        if (n % 700 == 0) {  // the fast path packs and unpacks at every block
            lanes.pack(left, right);
        }
        const float l = signal(rng), r = signal(rng);
        const auto [l_low, l_high] = left.tick(float_c, l, l);
        const auto [r_low, r_high] = right.tick(float_c, r, r);
        const F32x4 x = F32x4::of({l, r, 0.0f, 0.0f});
        const auto [low_lanes, high_lanes] = lanes.tick(lane_c, x, x);
        const auto a = low_lanes.lanes(), b = high_lanes.lanes();
        ASSERT_TRUE(same_bits(a[0], l_low) && same_bits(a[1], r_low)) << n;
        ASSERT_TRUE(same_bits(b[0], l_high) && same_bits(b[1], r_high)) << n;
        EXPECT_EQ(a[2], 0.0f);
        EXPECT_EQ(b[3], 0.0f);
        if (n % 700 == 699) lanes.unpack(left, right);
    }
}

TEST(SvfLanes, ClampTreatsEveryLaneAsTheFloatClampDoes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.5f, -0.5f, 2.0f, -2.0f, 1.0f, -1.0f, -0.0f, nan, inf, -inf};
    for (float v : values) {
        for (float c : {1.0f, 0.25f, 0.0f}) {
            const F32x4 got = clamp_symmetric(F32x4(v), F32x4(c));
            const float want = clamp_symmetric(v, c);
            EXPECT_TRUE(same_bits(got.lanes()[0], want) ||
                        (std::isnan(want) && std::isnan(got.lanes()[0])))
                << v << " " << c;
        }
    }
}

}  // namespace
}  // namespace tarnwick::dsp
