#pragma once

// Linear trapezoidal state-variable filter (second order). One coefficient set
// gives low-pass or high-pass through its three output mix weights. Written
// over the value type: a float for one filter, F32x4 (lanes.h) for four side
// by side, each lane with its own coefficients (svf_lanes.h packs them).

#include <array>

namespace tarnwick::dsp {

/// Integrator coefficients a1..a3 and output mix weights for the input (m0),
/// the band-pass node (m1) and the low-pass node (m2).
template <class V>
struct SvfCoefficientsOf {
    V a1{};
    V a2{};
    V a3{};
    V m0{};
    V m1{};
    V m2{};
};
using SvfCoefficients = SvfCoefficientsOf<float>;

/// The two integrator states of one filter stage.
template <class V>
struct SvfStateOf {
    V ic1eq{};
    V ic2eq{};
};
using SvfState = SvfStateOf<float>;

/// Butterworth Q (1/sqrt 2 in single precision): two such stages in series
/// make a 4th-order Linkwitz-Riley filter.
inline constexpr float BUTTERWORTH_Q = 0.70710677f;

SvfCoefficients svf_lowpass(float sample_rate, float cutoff, float q);
SvfCoefficients svf_highpass(float sample_rate, float cutoff, float q);

/// One sample through one stage. Evaluated exactly as written, no clamping.
template <class V>
inline V svf_tick(const SvfCoefficientsOf<V>& c, SvfStateOf<V>& s, V x) {
    const V e = x - s.ic2eq;
    const V band = c.a1 * s.ic1eq + c.a2 * e;
    const V low = s.ic2eq + c.a2 * s.ic1eq + c.a3 * e;
    s.ic1eq = V(2.0f) * band - s.ic1eq;
    s.ic2eq = V(2.0f) * low - s.ic2eq;
    return c.m0 * x + c.m1 * band + c.m2 * low;
}

/// A 4th-order Linkwitz-Riley band: two identical stages in series. The
/// coefficients are passed in, so several bands can share one set.
template <class V>
struct Lr4Of {
    std::array<SvfStateOf<V>, 2> stages{};

    V tick(const SvfCoefficientsOf<V>& c, V x) {
        return svf_tick(c, stages[1], svf_tick(c, stages[0], x));
    }
};
using Lr4 = Lr4Of<float>;

}  // namespace tarnwick::dsp
