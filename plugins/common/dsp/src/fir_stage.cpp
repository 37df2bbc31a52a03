#include "tarnwick/dsp/fir_stage.h"

#include <cmath>

#include "tarnwick/dsp/float_ops.h"

namespace tarnwick::dsp {

double bessel_i0_series(float x) {
    const double half = static_cast<double>(x) / 2.0;
    const double d = half * half;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= d / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
    }
    return sum;
}

std::vector<float> design_halfband(std::size_t half_length, float gain) {
    const std::size_t count = 2 * half_length + 1;
    const float half = static_cast<float>(half_length);
    std::vector<float> taps(count);
    for (std::size_t n = 0; n < count; ++n) {
        const float m =
            static_cast<float>(static_cast<long long>(n) - static_cast<long long>(half_length));
        const float sinc = m == 0.0f ? 0.5f : sin_f(m * 1.5707964f) / (m * 3.1415927f);
        const float q = m / half;
        const float r = 1.0f - q * q;
        const float x = KAISER_BETA * std::sqrt(max_ignore_nan(r, 0.0f));
        const float window = static_cast<float>(bessel_i0_series(x));
        taps[n] = window * sinc / KAISER_I0_AT_BETA;
    }
    float sum = 0.0f;
    for (float t : taps)
        sum += t;
    const float scale = gain / sum;
    for (float& t : taps)
        t *= scale;
    return taps;
}

}  // namespace tarnwick::dsp
