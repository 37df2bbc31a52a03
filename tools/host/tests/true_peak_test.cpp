// The host tool's true-peak meter against waveforms whose peaks between the
// samples are known.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "true_peak.h"

namespace tarnwick::host {
namespace {

TEST(TruePeak, FindsThePeaksBetweenTheSamples) {
    struct Case {
        const char* name;
        double cycles_per_sample;
        double phase;
        double sample_peak;
        double true_peak;
    };
    const Case cases[] = {
        // A quarter of the rate, sampled 45 degrees off its crests: every
        // sample at 0.707, the waveform at 1.
        {"fs/4 off its crests", 0.25, std::numbers::pi / 4, std::sqrt(0.5), 1.0},
        {"fs/4 on its crests", 0.25, 0.0, 1.0, 1.0},
        {"a low tone", 0.01, 0.3, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        // Faded in and out over 1000 samples: an abrupt start overshoots too.
        std::vector<float> stereo;
        constexpr int frames = 9600, fade = 1000;
        for (int n = 0; n < frames; ++n) {
            const int edge = std::min(n, frames - 1 - n);
            const double gain =
                edge >= fade ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade);
            const auto v = static_cast<float>(
                gain * std::sin(2 * std::numbers::pi * c.cycles_per_sample * n + c.phase));
            stereo.push_back(v);
            stereo.push_back(0.5f * v);
        }
        const Peaks peaks = measure_peaks(stereo, 2);
        EXPECT_NEAR(peaks.sample, c.sample_peak, 1e-3) << c.name;
        EXPECT_NEAR(peaks.true_peak, c.true_peak, 2e-3) << c.name;
    }
    EXPECT_EQ(peaks_text(measure_peaks(std::vector<float>(100, 0.0f), 1)),
              "sample peak -inf dBFS, true peak -inf dBTP");
    std::vector<float> click(100, 0.0f);
    click[50] = 0.5f;  // between samples a lone click is lower than at its sample
    EXPECT_EQ(peaks_text(measure_peaks(click, 1)), "sample peak -6.0 dBFS, true peak -6.0 dBTP");
}

}  // namespace
}  // namespace tarnwick::host
