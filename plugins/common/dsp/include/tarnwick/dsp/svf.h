#pragma once

// Linear trapezoidal state-variable filter (second order). One coefficient set
// gives low-pass or high-pass through its three output mix weights.

#include <array>

namespace tarnwick::dsp {

/// Integrator coefficients a1..a3 and output mix weights for the input (m0),
/// the band-pass node (m1) and the low-pass node (m2).
struct SvfCoefficients {
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;
    float m0 = 0.0f;
    float m1 = 0.0f;
    float m2 = 0.0f;
};

/// The two integrator states of one filter stage.
struct SvfState {
    float ic1eq = 0.0f;
    float ic2eq = 0.0f;
};

/// Butterworth Q (1/sqrt 2 in single precision): two such stages in series
/// make a 4th-order Linkwitz-Riley filter.
inline constexpr float BUTTERWORTH_Q = 0.70710677f;

SvfCoefficients svf_lowpass(float sample_rate, float cutoff, float q);
SvfCoefficients svf_highpass(float sample_rate, float cutoff, float q);

/// One sample through one stage. Evaluated exactly as written, no clamping.
inline float svf_tick(const SvfCoefficients& c, SvfState& s, float x) {
    const float e = x - s.ic2eq;
    const float band = c.a1 * s.ic1eq + c.a2 * e;
    const float low = s.ic2eq + c.a2 * s.ic1eq + c.a3 * e;
    s.ic1eq = 2.0f * band - s.ic1eq;
    s.ic2eq = 2.0f * low - s.ic2eq;
    return c.m0 * x + c.m1 * band + c.m2 * low;
}

/// A 4th-order Linkwitz-Riley band: two identical stages in series. The
/// coefficients are passed in, so several bands can share one set.
struct Lr4 {
    std::array<SvfState, 2> stages{};

    float tick(const SvfCoefficients& c, float x) {
        return svf_tick(c, stages[1], svf_tick(c, stages[0], x));
    }
};

}  // namespace tarnwick::dsp
