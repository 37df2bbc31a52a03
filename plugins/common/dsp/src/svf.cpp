#include "tarnwick/dsp/svf.h"

#include "tarnwick/dsp/float_ops.h"

namespace tarnwick::dsp {
namespace {

struct Integrators {
    float a1, a2, a3, k;
};

Integrators design(float sample_rate, float cutoff, float q) {
    float ratio = cutoff / sample_rate;
    ratio = max_ignore_nan(ratio, 0.000001f);
    ratio = min_ignore_nan(ratio, 0.49f);
    const float g = tan_f(3.1415927f * ratio);
    const float k = 1.0f / max_ignore_nan(q, 0.001f);
    const float a1 = 1.0f / (1.0f + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    return {a1, a2, a3, k};
}

}  // namespace

SvfCoefficients svf_lowpass(float sample_rate, float cutoff, float q) {
    const Integrators d = design(sample_rate, cutoff, q);
    return {d.a1, d.a2, d.a3, 0.0f, 0.0f, 1.0f};
}

SvfCoefficients svf_highpass(float sample_rate, float cutoff, float q) {
    const Integrators d = design(sample_rate, cutoff, q);
    return {d.a1, d.a2, d.a3, 1.0f, -d.k, -1.0f};
}

}  // namespace tarnwick::dsp
