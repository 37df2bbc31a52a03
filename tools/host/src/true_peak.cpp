#include "true_peak.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace tarnwick::host {
namespace {

constexpr std::size_t OVERSAMPLING = 4;
/// Input samples each interpolated value is computed from. Clipped material
/// has long runs at the ceiling whose overshoot between samples builds up
/// from far-away samples: a short interpolator (the 12 taps of the
/// standard's example filter) reads a clipped mix 1 dB or more low.
constexpr std::size_t TAPS = 128;

/// Zeroth-order modified Bessel function of the first kind (series).
double bessel_i0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

/// The interpolator's taps for the values a quarter, a half and three
/// quarters of a sample after each sample: a Kaiser-windowed sinc (beta 8)
/// over 128 samples, each phase scaled to unity gain at DC.
using Phases = std::array<std::array<double, TAPS>, OVERSAMPLING>;
Phases interpolator() {
    Phases phases{};
    constexpr double half = static_cast<double>(TAPS) / 2.0;
    constexpr double beta = 8.0;
    for (std::size_t p = 1; p < OVERSAMPLING; ++p) {
        double sum = 0.0;
        for (std::size_t j = 0; j < TAPS; ++j) {
            // Tap j reads sample n + j - TAPS/2 + 1 for the value at n + p/4.
            const double t =
                static_cast<double>(p) / OVERSAMPLING - (static_cast<double>(j) - half + 1.0);
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            const double r = t / half;
            const double window =
                bessel_i0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / bessel_i0(beta);
            phases[p][j] = sinc * window;
            sum += phases[p][j];
        }
        for (double& tap : phases[p])
            tap /= sum;
    }
    return phases;
}

std::string db_text(double linear, const char* unit) {
    char text[32];
    if (linear <= 0.0) {
        std::snprintf(text, sizeof text, "-inf %s", unit);
    } else {
        std::snprintf(text, sizeof text, "%+.1f %s", 20.0 * std::log10(linear), unit);
    }
    return text;
}

}  // namespace

Peaks measure_peaks(const std::vector<float>& interleaved, std::uint32_t channels) {
    static const Phases phases = interpolator();
    Peaks peaks;
    if (channels == 0) return peaks;
    const std::size_t frames = interleaved.size() / channels;
    const auto at = [&](std::size_t c, std::ptrdiff_t n) -> double {
        if (n < 0 || static_cast<std::size_t>(n) >= frames) return 0.0;
        return static_cast<double>(interleaved[static_cast<std::size_t>(n) * channels + c]);
    };
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t n = 0; n < frames; ++n) {
            const double x = std::fabs(at(c, static_cast<std::ptrdiff_t>(n)));
            peaks.sample = std::max(peaks.sample, x);
            peaks.true_peak = std::max(peaks.true_peak, x);
            const auto first =
                static_cast<std::ptrdiff_t>(n) - static_cast<std::ptrdiff_t>(TAPS / 2) + 1;
            for (std::size_t p = 1; p < OVERSAMPLING; ++p) {
                double v = 0.0;
                for (std::size_t j = 0; j < TAPS; ++j)
                    v += phases[p][j] * at(c, first + static_cast<std::ptrdiff_t>(j));
                peaks.true_peak = std::max(peaks.true_peak, std::fabs(v));
            }
        }
    }
    return peaks;
}

std::string peaks_text(const Peaks& peaks) {
    return "sample peak " + db_text(peaks.sample, "dBFS") + ", true peak " +
           db_text(peaks.true_peak, "dBTP");
}

}  // namespace tarnwick::host
