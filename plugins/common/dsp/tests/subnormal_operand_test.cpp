// An input sample that is subnormal enters the arithmetic as x86-64's
// flush-to-zero mode takes it, on every processor: the exact result, rounded
// once, and a zero of its sign where that lies below the smallest normal.
// (Run natively on x86-64, this checks the rule; under qemu, the AArch64 way.)

#include "tarnwick/dsp/subnormal_operand.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tarnwick/dsp/flush_to_zero.h"

namespace tarnwick::dsp {
namespace {

/// What x86-64's flush-to-zero mode gives for an exact result: rounded to a
/// float as if the exponent had no bottom, zero (of its sign) if that is
/// below the smallest normal. (Computed outside the mode: double holds the
/// exact products and differences taken here.)
float flushed_result(double exact) {
    if (std::fabs(exact) >= 0x1p-100) return static_cast<float>(exact);  // far from the bottom
    const double scaled = exact * 0x1p149;  // the same rounding, where floats are normal
    const auto rounded = static_cast<float>(scaled);
    const double back = static_cast<double>(rounded) * 0x1p-149;
    if (std::fabs(back) < 0x1p-126) return std::signbit(exact) ? -0.0f : 0.0f;
    return static_cast<float>(back);
}

/// `f(a, b)` computed in the flush-to-zero mode: the operands and the result
/// pass through memory, so the compiler neither folds the operation nor
/// moves it out of the mode.
[[gnu::noinline]] float in_the_mode(float (*f)(float, float), float a, float b) {
    volatile float operands[2] = {a, b};
    volatile float result = 0.0f;
    {
        ScopedFlushToZero ftz;
        result = f(operands[0], operands[1]);
    }
    return result;
}

const std::vector<float>& subnormals() {
    static const std::vector<float> values = [] {
        std::vector<float> v;
        for (std::uint32_t bits :
             {1u, 2u, 3u, 0x123u, 0x4000u, 0x2AAAAAu, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
            v.push_back(std::bit_cast<float>(bits));
            v.push_back(-std::bit_cast<float>(bits));
        }
        return v;
    }();
    return values;
}

TEST(SubnormalOperand, TheDriveGainTakesASubnormalSampleAtItsValue) {
    for (float gain : {1.0f, 1.0000001f, 1.5f, 2.0f, 3.9810717f, 15.848932f, 16.0f}) {
        for (float x : subnormals()) {
            const float want = flushed_result(static_cast<double>(gain) * static_cast<double>(x));
            const float got = in_the_mode(multiply_operand, gain, x);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                << gain << " x " << x;
        }
    }
}

TEST(SubnormalOperand, TheBypassMixSubtractsASubnormalSampleAtItsValue) {
    const float p_values[] = {
        0.0f,       -0.0f,     0x1p-126f, -0x1p-126f, 0x1.8p-126f, 0x1.123456p-110f,
        -0x1p-103f, 0x1p-102f, 0x1p-60f,  0.25f,      -1.0f};
    for (float p : p_values) {
        for (float x : subnormals()) {
            const float want = flushed_result(static_cast<double>(x) - static_cast<double>(p));
            const float got = in_the_mode(subtract_operand, x, p);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want))
                << x << " - " << p;
        }
    }
    EXPECT_TRUE(is_subnormal(std::bit_cast<float>(1u)));
    EXPECT_FALSE(is_subnormal(0x1p-126f));
    EXPECT_FALSE(is_subnormal(0.0f));
    EXPECT_FALSE(is_subnormal(-0.0f));
}

}  // namespace
}  // namespace tarnwick::dsp
