// Engine::process_frame on generated program material: a loud sub under a busy
// top. One iteration is one frame, so the Time column reads ns per frame;
// realtime_x is the realtime factor (frames per CPU second / sample rate).

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kRateD = 48000.0;
constexpr std::size_t kFrames = 48000;

struct Material {
    std::vector<float> left, right;
};

const Material& program_material() {
    static const Material material = [] {
        Material m{std::vector<float>(kFrames), std::vector<float>(kFrames)};
        std::mt19937 rng(42);
        std::normal_distribution<double> noise(0.0, 0.15);
        const double tau = 2.0 * std::numbers::pi;
        for (std::size_t n = 0; n < kFrames; ++n) {
            const double t = static_cast<double>(n) / kRateD;
            const double sub = 0.7 * std::sin(tau * 48.0 * t);
            // Drum-like top: decaying bursts eight times a second over chords.
            const double burst = std::exp(-30.0 * std::fmod(t, 0.125));
            const double top = 0.25 * std::sin(tau * 440.0 * t) + 0.2 * std::sin(tau * 1320.0 * t) +
                               0.15 * std::sin(tau * 3520.0 * t);
            m.left[n] = static_cast<float>(sub + top + burst * noise(rng));
            m.right[n] = static_cast<float>(sub + 0.9 * top + burst * noise(rng));
        }
        return m;
    }();
    return material;
}

void process(benchmark::State& state, std::uint64_t channels, float drive_db, float soft) {
    ostrel::Engine engine = ostrel::Engine::create(kRate, channels).value();
    ostrel::Settings settings{};
    settings.drive_db = drive_db;
    settings.soft_percent = soft;
    (void)engine.apply_settings(settings);
    (void)engine.reset();
    const Material& m = program_material();
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::size_t n = 0;
    for (auto _ : state) {
        ostrel::StereoFrame out =
            engine.process_frame({m.left[n], m.right[n]}, ostrel::ListenMode::Normal);
        benchmark::DoNotOptimize(out);
        n = n + 1 == kFrames ? 0 : n + 1;
    }
    state.counters["realtime_x"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / kRateD, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(process, stereo_defaults, 2, 0.0f, 0.0f);
BENCHMARK_CAPTURE(process, stereo_drive24_soft0, 2, 24.0f, 0.0f);
BENCHMARK_CAPTURE(process, stereo_drive24_soft100, 2, 24.0f, 100.0f);
BENCHMARK_CAPTURE(process, mono_defaults, 1, 0.0f, 0.0f);
BENCHMARK_CAPTURE(process, mono_drive24_soft0, 1, 24.0f, 0.0f);
BENCHMARK_CAPTURE(process, mono_drive24_soft100, 1, 24.0f, 100.0f);

BENCHMARK_MAIN();
