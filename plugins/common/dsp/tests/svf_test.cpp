#include "tarnwick/dsp/svf.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "tarnwick/dsp/flush_to_zero.h"

namespace tarnwick::dsp {
namespace {

constexpr float kRate = 4.0f * 48000.0f;
constexpr double kRateD = static_cast<double>(kRate);
constexpr float kButterworthQ = BUTTERWORTH_Q;

/// One Linkwitz-Riley band with its own coefficients.
struct Band {
    SvfCoefficients c;
    Lr4 state{};
    float tick(float x) { return state.tick(c, x); }
};

/// Steady-state gain in dB at `freq`, measured by correlating the output with
/// a sine and cosine over whole periods after the filter has settled.
double measured_gain_db(const SvfCoefficients& c, double freq) {
    Band f{c};
    const double w = 2.0 * std::numbers::pi * freq / kRateD;
    const int period = static_cast<int>(std::lround(kRateD / freq));
    const int settle = static_cast<int>(kRate);  // one second
    const int measure = period * std::max(1, static_cast<int>(kRateD / 4 / period));
    double re = 0.0, im = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const float y = f.tick(static_cast<float>(std::sin(w * n)));
        if (n >= settle) {
            re += static_cast<double>(y) * std::sin(w * n);
            im += static_cast<double>(y) * std::cos(w * n);
        }
    }
    // Whole periods make the estimate exact up to the period's rounding.
    const double amplitude = 2.0 * std::hypot(re, im) / measure;
    return 20.0 * std::log10(amplitude);
}

TEST(Svf, LinkwitzRileyBandsAt120Hz) {
    ScopedFlushToZero ftz;
    const SvfCoefficients lp = svf_lowpass(kRate, 120.0f, kButterworthQ);
    const SvfCoefficients hp = svf_highpass(kRate, 120.0f, kButterworthQ);
    struct Case {
        double freq, lowpass_db, highpass_db, tolerance;
    };
    const Case cases[] = {
        {30.0, -0.03, -48.2, 0.05},
        {120.0, -6.02, -6.02, 0.02},
        {480.0, -48.2, -0.03, 0.05},
    };
    for (const Case& k : cases) {
        EXPECT_NEAR(measured_gain_db(lp, k.freq), k.lowpass_db, k.tolerance) << k.freq << " Hz";
        EXPECT_NEAR(measured_gain_db(hp, k.freq), k.highpass_db, k.tolerance) << k.freq << " Hz";
    }
}

TEST(Svf, LowAndHighBandsSumToAllPass) {
    ScopedFlushToZero ftz;
    Band lp{svf_lowpass(kRate, 120.0f, kButterworthQ)};
    Band hp{svf_highpass(kRate, 120.0f, kButterworthQ)};
    constexpr int kLength = 1 << 16;
    std::vector<double> response(kLength);
    for (int n = 0; n < kLength; ++n) {
        const float x = n == 0 ? 1.0f : 0.0f;
        response[static_cast<std::size_t>(n)] = static_cast<double>(lp.tick(x) + hp.tick(x));
    }
    // Magnitude at log-spaced frequencies from 5 Hz to 40 kHz.
    for (double freq = 5.0; freq < 40000.0; freq *= 1.25) {
        double re = 0.0, im = 0.0;
        const double w = 2.0 * std::numbers::pi * freq / kRateD;
        for (int n = 0; n < kLength; ++n) {
            re += response[static_cast<std::size_t>(n)] * std::cos(w * n);
            im -= response[static_cast<std::size_t>(n)] * std::sin(w * n);
        }
        EXPECT_NEAR(std::hypot(re, im), 1.0, 0.01) << freq << " Hz";
    }
}

TEST(Svf, DesignLimitsRatioAndQ) {
    const auto same = [](const SvfCoefficients& a, const SvfCoefficients& b) {
        return a.a1 == b.a1 && a.a2 == b.a2 && a.a3 == b.a3 && a.m0 == b.m0 && a.m1 == b.m1 &&
               a.m2 == b.m2;
    };
    EXPECT_TRUE(same(svf_lowpass(1000.0f, 700.0f, 0.7f), svf_lowpass(1000.0f, 490.0f, 0.7f)));
    EXPECT_TRUE(same(svf_highpass(1000.0f, 490.0f, 0.0f), svf_highpass(1000.0f, 490.0f, 0.001f)));
    EXPECT_TRUE(same(svf_lowpass(1000.0f, 0.0f, 0.7f), svf_lowpass(1000.0f, 0.001f, 0.7f)));
    const SvfCoefficients hp = svf_highpass(kRate, 120.0f, 0.5f);
    EXPECT_EQ(hp.m0, 1.0f);
    EXPECT_EQ(hp.m1, -2.0f);
    EXPECT_EQ(hp.m2, -1.0f);
}

TEST(Svf, ZeroStaysZeroAndDcSettles) {
    ScopedFlushToZero ftz;
    const SvfCoefficients lp = svf_lowpass(kRate, 120.0f, kButterworthQ);
    const SvfCoefficients hp = svf_highpass(kRate, 120.0f, kButterworthQ);
    SvfState a, b, c, d;
    for (int n = 0; n < 1000; ++n) {
        EXPECT_EQ(svf_tick(lp, a, 0.0f), 0.0f);
        EXPECT_EQ(svf_tick(hp, b, 0.0f), 0.0f);
    }
    float low = 0.0f, high = 1.0f;
    for (int n = 0; n < 200000; ++n) {
        low = svf_tick(lp, c, 1.0f);
        high = svf_tick(hp, d, 1.0f);
    }
    EXPECT_NEAR(low, 1.0f, 1e-4f);
    EXPECT_NEAR(high, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace tarnwick::dsp
