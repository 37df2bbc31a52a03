#pragma once

// tanh_f_fast for four floats side by side: in every lane asked for, the
// float tanh_f_fast gives (the double tanh rounded to float). The guard's
// double computation runs two lanes to a register, with e^2|x| from a
// polynomial of its own instead of the library's exp: its relative error,
// about 2^-51, keeps t within the 2^-38 of tanh that the guard's 2^-36 band
// needs. Lanes the guard cannot decide, and NaNs, take the double tanh.
// tools/check compares this with tanh_f on every non-negative float.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/dsp/lanes.h"

namespace tarnwick::dsp {
namespace tanh_lanes {

/// k + SHIFTER is exact for any whole k of magnitude below 2^51, with k in
/// the low bits of its pattern.
inline constexpr double SHIFTER = 0x1.8p52;
inline constexpr double INV_LN2 = 0x1.71547652b82fep0;
/// ln 2 in two parts, the first with 32 significant bits (k ln2_hi is exact).
inline constexpr double LN2_HI = 0x1.62e42feep-1;
inline constexpr double LN2_LO = 0x1.a39ef35793c76p-33;
/// 1 / n! for n = 0 .. 13.
inline constexpr std::array<double, 14> EXP_TERMS = {1.0,
                                                     1.0,
                                                     1.0 / 2.0,
                                                     1.0 / 6.0,
                                                     1.0 / 24.0,
                                                     1.0 / 120.0,
                                                     1.0 / 720.0,
                                                     1.0 / 5040.0,
                                                     1.0 / 40320.0,
                                                     1.0 / 362880.0,
                                                     1.0 / 3628800.0,
                                                     1.0 / 39916800.0,
                                                     1.0 / 479001600.0,
                                                     1.0 / 6227020800.0};

// Two doubles, and the same bits as whole numbers, in the compiler's own
// vectors (SSE2 or NEON registers alike; only the conversions from and to
// floats are written per processor).
using D2 = double __attribute__((vector_size(16)));
using I2 = std::int64_t __attribute__((vector_size(16)));

/// Lanes 0-1 and lanes 2-3 of v as doubles, and back.
#if TARNWICK_LANES_SSE2
inline D2 widen_low(F32x4 v) {
    return std::bit_cast<D2>(_mm_cvtps_pd(v.to_register()));
}
inline D2 widen_high(F32x4 v) {
    const __m128 r = v.to_register();
    return std::bit_cast<D2>(_mm_cvtps_pd(_mm_movehl_ps(r, r)));
}
inline F32x4 narrow(D2 low, D2 high) {
    return F32x4::from_register(_mm_movelh_ps(_mm_cvtpd_ps(std::bit_cast<__m128d>(low)),
                                              _mm_cvtpd_ps(std::bit_cast<__m128d>(high))));
}
#else
inline D2 widen_low(F32x4 v) {
    return std::bit_cast<D2>(vcvt_f64_f32(vget_low_f32(v.to_register())));
}
inline D2 widen_high(F32x4 v) {
    return std::bit_cast<D2>(vcvt_high_f64_f32(v.to_register()));
}
inline F32x4 narrow(D2 low, D2 high) {
    return F32x4::from_register(vcvt_high_f32_f64(vcvt_f32_f64(std::bit_cast<float64x2_t>(low)),
                                                  std::bit_cast<float64x2_t>(high)));
}
#endif
/// p * 2^k, k the whole number in `shifted` = k + SHIFTER (p and the
/// product normal).
inline D2 times_power_of_two(D2 p, D2 shifted) {
    const I2 k = std::bit_cast<I2>(shifted) - std::bit_cast<I2>(D2{SHIFTER, SHIFTER});
    return std::bit_cast<D2>(std::bit_cast<I2>(p) + (k << 52));
}

/// e^y for y in [0, 20): y = k ln2 + r with |r| <= ln2 / 2, e^r from its
/// Taylor series to r^13 (what is left, below 2^-57 of it), times 2^k. The
/// series is summed in pairs of terms, then pairs of those (Estrin's
/// scheme), so that it waits on four products in a row instead of thirteen.
inline D2 exp_of(D2 y) {
    const D2 shifted = y * INV_LN2 + SHIFTER;
    const D2 k = shifted - SHIFTER;
    const D2 r = (y - k * LN2_HI) - k * LN2_LO;
    const D2 r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const auto pair = [&](std::size_t n) { return EXP_TERMS[n] + EXP_TERMS[n + 1] * r; };
    const D2 p0_7 = (pair(0) + pair(2) * r2) + (pair(4) + pair(6) * r2) * r4;
    const D2 p8_13 = (pair(8) + pair(10) * r2) + pair(12) * r4;
    return times_power_of_two(p0_7 + p8_13 * r8, shifted);
}

}  // namespace tanh_lanes

/// tanh_f_fast(x) in each lane where `wanted` is set (the others hold 0).
inline F32x4 tanh_f_fast(F32x4 x, F32x4 wanted) {
    using namespace tanh_lanes;
    const F32x4 a = abs(x);
    // As tanh_f_fast: at 9.5 and beyond ±1, below 2^-12 x itself (a NaN is
    // in neither), between the guard.
    const F32x4 saturated = wanted & greater_equal(a, F32x4(9.5f));
    const F32x4 tiny = wanted & greater(F32x4(0x1p-12f), a);
    const F32x4 between =
        and_not(wanted & greater(F32x4(9.5f), a), tiny);  // (a NaN compares false)
    F32x4 out = select(saturated, copysign(F32x4(1.0f), x), select(tiny, x, F32x4(0.0f)));
    F32x4 pending = and_not(wanted, saturated | tiny);
    if (any(between)) {
        // Lanes outside the band compute on 1, which stays finite.
        const F32x4 inside = select(between, a, F32x4(1.0f));
        const auto tanh_of = [](D2 magnitude) {
            return 1.0 - 2.0 / (exp_of(2.0 * magnitude) + 1.0);
        };
        const D2 t_low = tanh_of(widen_low(inside)), t_high = tanh_of(widen_high(inside));
        const F32x4 below = narrow(t_low * (1.0 - 0x1p-36), t_high * (1.0 - 0x1p-36));
        const F32x4 above = narrow(t_low * (1.0 + 0x1p-36), t_high * (1.0 + 0x1p-36));
        const F32x4 decided = between & equal(below, above);
        out = select(decided, copysign(below, x), out);
        pending = and_not(pending, decided);
    }
    if (any(pending)) {
        // Rarely: a NaN, or a value the guard leaves to the double tanh.
        std::array<float, 4> lanes = out.lanes();
        const auto xs = x.lanes(), sent = pending.lanes();
        for (std::size_t i = 0; i < 4; ++i) {
            if (std::bit_cast<std::uint32_t>(sent[i]) != 0) lanes[i] = tanh_f(xs[i]);
        }
        out = F32x4::of(lanes);
    }
    return out;
}

}  // namespace tarnwick::dsp
