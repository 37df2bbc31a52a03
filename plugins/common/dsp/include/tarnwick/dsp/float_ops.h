#pragma once

// Single-precision helpers with the exact semantics the signal path relies on.
//
// Transcendentals are evaluated in double precision and rounded once to float,
// so results do not depend on the quality of a platform's float-only routines.
// max/min ignore a NaN operand (a NaN never replaces a stored value) and keep
// the first operand when both compare equal.

#include <cmath>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif
#include <cstdint>
#include <limits>

namespace tarnwick::dsp {

inline float exp_f(float x) {
    return static_cast<float>(std::exp(static_cast<double>(x)));
}
inline float tan_f(float x) {
    return static_cast<float>(std::tan(static_cast<double>(x)));
}
inline float tanh_f(float x) {
    return static_cast<float>(std::tanh(static_cast<double>(x)));
}
/// tanh_f(x), the same float for every input, without the double tanh where
/// a cheaper double computation already decides the float: beyond 9.5 it is
/// ±1, below 2^-12 it is x, and between, tanh = 1 - 2 / (e^2|x| + 1) in double
/// (relative error below 2^-38 there) is taken when every value within 2^-36
/// of it rounds to the same float; otherwise (rarely) the double tanh decides.
/// An exhaustive check over all non-negative floats (tools/check) shows it.
inline float tanh_f_fast(float x) {
    const float a = std::fabs(x);
    if (!(a < 9.5f)) return std::isnan(x) ? tanh_f(x) : std::copysign(1.0f, x);
    if (a < 0x1p-12f) return x;
    const double e = std::exp(2.0 * static_cast<double>(a));
    const double t = 1.0 - 2.0 / (e + 1.0);
    const auto below = static_cast<float>(t * (1.0 - 0x1p-36));
    const auto above = static_cast<float>(t * (1.0 + 0x1p-36));
    if (below == above) return std::copysign(below, x);
    return tanh_f(x);
}

inline float sin_f(float x) {
    return static_cast<float>(std::sin(static_cast<double>(x)));
}
inline float log10_f(float x) {
    return static_cast<float>(std::log10(static_cast<double>(x)));
}

/// 10^(db / 20) as a linear gain.
inline float db_to_gain(float db) {
    return static_cast<float>(std::pow(10.0, static_cast<double>(db / 20.0f)));
}

inline float max_ignore_nan(float a, float b) {
    if (std::isnan(b)) return a;
    if (std::isnan(a)) return b;
    return b > a ? b : a;
}

inline float min_ignore_nan(float a, float b) {
    if (std::isnan(b)) return a;
    if (std::isnan(a)) return b;
    return b < a ? b : a;
}

/// max_ignore_nan(peak, v) for a running peak that is never a NaN (it
/// starts at a number and takes only numbers): a NaN v compares false and
/// changes nothing. Without branches.
inline float raise_peak(float peak, float v) {
    return v > peak ? v : peak;
}

/// True when none of the `count` values is a NaN or an infinity. (x - x is
/// +0 for every finite x and NaN otherwise, so the sum never overflows.)
inline bool all_finite(const float* values, std::size_t count) {
    std::size_t i = 0;
    float probe = 0.0f;
#if defined(__SSE2__) || defined(_M_X64)
    // Four at a time: every term is +0 or NaN, so the order of the sum is free.
    __m128 lanes = _mm_setzero_ps();
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(values + i);
        lanes = _mm_add_ps(lanes, _mm_sub_ps(v, v));
    }
    alignas(16) float partial[4];
    _mm_store_ps(partial, lanes);
    probe = partial[0] + partial[1] + partial[2] + partial[3];
#elif defined(__aarch64__)
    float32x4_t lanes = vdupq_n_f32(0.0f);
    for (; i + 4 <= count; i += 4) {
        const float32x4_t v = vld1q_f32(values + i);
        lanes = vaddq_f32(lanes, vsubq_f32(v, v));
    }
    probe = vgetq_lane_f32(lanes, 0) + vgetq_lane_f32(lanes, 1) + vgetq_lane_f32(lanes, 2) +
            vgetq_lane_f32(lanes, 3);
#endif
    for (; i < count; ++i)
        probe += values[i] - values[i];
    return probe == 0.0f;
}

/// Float to an unsigned 64-bit count: truncates toward zero; negative or NaN
/// gives 0, anything beyond the range gives the largest count.
inline std::uint64_t to_count(float x) {
    if (!(x > 0.0f)) return 0;
    // 2^64 is exactly representable; every float below it fits.
    if (x >= 18446744073709551616.0f) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(x);
}

}  // namespace tarnwick::dsp
