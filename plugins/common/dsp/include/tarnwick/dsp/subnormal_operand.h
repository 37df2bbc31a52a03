#pragma once

// Arithmetic on a value from outside the signal path (an input sample) that
// may be subnormal, with the result x86-64's flush-to-zero mode gives: the
// operand counts at its value, and only a result below the smallest normal
// float becomes a zero of its sign. AArch64's flush-to-zero mode would read
// the operand itself as zero; there these functions compute the same result
// from the operand's significand, scaled by exact powers of two around the
// one rounding the operation has. Everything the signal path computes
// itself is flushed as it is produced, on either processor, so only such
// values from outside need this.

#include <bit>
#include <cstdint>

namespace tarnwick::dsp {

/// Not zero, and below the smallest normal float.
inline bool is_subnormal(float x) {
    const auto bits = std::bit_cast<std::uint32_t>(x);
    return (bits & 0x7F800000u) == 0 && (bits & 0x007FFFFFu) != 0;
}

namespace subnormal_detail {

/// x * 2^149, exactly, for a subnormal or normal x below 2^-22: a subnormal's
/// signed significand from its bits, a normal one by two exact scalings.
inline float scaled_up(float x) {
    if (!is_subnormal(x)) return (x * 0x1p126f) * 0x1p23f;
    const auto bits = std::bit_cast<std::uint32_t>(x);
    const auto significand = static_cast<float>(bits & 0x007FFFFFu);
    return (bits & 0x80000000u) != 0 ? -significand : significand;
}

/// v * 2^-149: exact while the result is normal; below, the mode's zero.
inline float scaled_down(float v) {
    return (v * 0x1p-23f) * 0x1p-126f;
}

}  // namespace subnormal_detail

/// gain * x, for a normal gain of at least 1.
inline float multiply_operand(float gain, float x) {
#if defined(__aarch64__)
    if (is_subnormal(x)) {
        using namespace subnormal_detail;
        return scaled_down(gain * scaled_up(x));
    }
#endif
    return gain * x;
}

/// x - p. Against a p of at least 2^-101 (or not finite) a subnormal x is
/// below half the last digit of any float next to p, and the result is -p
/// either way.
inline float subtract_operand(float x, float p) {
#if defined(__aarch64__)
    if (is_subnormal(x) && (p < 0x1p-101f && p > -0x1p-101f)) {
        // Both scale to whole numbers, their difference rounds once.
        using namespace subnormal_detail;
        return scaled_down(scaled_up(x) - scaled_up(p));
    }
#endif
    return x - p;
}

}  // namespace tarnwick::dsp
