// The engine's two paths side by side: the per-frame reference
// (process_frame) and the fast path (process_frames, 512-frame blocks), on
// program material (a loud sub under a busy top) and on silence. Time per
// iteration is per frame (ns); realtime_x is frames per CPU second over the
// sample rate. After the runs, the fast path's speed-up over the reference is
// printed for each pair.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace {

constexpr float kRate = 48000.0f;
constexpr double kRateD = 48000.0;
constexpr std::size_t kFrames = 48000;
constexpr std::uint32_t kBlock = 512;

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

const Material& silence() {
    static const Material material{std::vector<float>(kFrames), std::vector<float>(kFrames)};
    return material;
}

ostrel::Engine make(std::uint64_t channels, float drive_db, float soft) {
    ostrel::Engine engine = ostrel::Engine::create(kRate, channels).value();
    ostrel::Settings settings{};
    settings.drive_db = drive_db;
    settings.soft_percent = soft;
    (void)engine.apply_settings(settings);
    (void)engine.reset();
    return engine;
}

void record(benchmark::State& state, double frames) {
    state.counters["realtime_x"] = benchmark::Counter(frames / kRateD, benchmark::Counter::kIsRate);
}

void reference(benchmark::State& state, std::uint64_t channels, float drive_db, float soft,
               bool quiet) {
    ostrel::Engine engine = make(channels, drive_db, soft);
    const Material& m = quiet ? silence() : program_material();
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::size_t n = 0;
    for (auto _ : state) {
        ostrel::StereoFrame out =
            engine.process_frame({m.left[n], m.right[n]}, ostrel::ListenMode::Normal);
        benchmark::DoNotOptimize(out);
        n = n + 1 == kFrames ? 0 : n + 1;
    }
    record(state, static_cast<double>(state.iterations()));
}

void fast(benchmark::State& state, std::uint64_t channels, float drive_db, float soft, bool quiet) {
    ostrel::Engine engine = make(channels, drive_db, soft);
    const Material& m = quiet ? silence() : program_material();
    std::vector<float> left(kBlock), right(kBlock);
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::size_t n = 0;
    for (auto _ : state) {
        std::copy(m.left.begin() + static_cast<std::ptrdiff_t>(n),
                  m.left.begin() + static_cast<std::ptrdiff_t>(n + kBlock), left.begin());
        std::copy(m.right.begin() + static_cast<std::ptrdiff_t>(n),
                  m.right.begin() + static_cast<std::ptrdiff_t>(n + kBlock), right.begin());
        engine.process_frames(left.data(), channels == 2 ? right.data() : nullptr, kBlock,
                              ostrel::ListenMode::Normal);
        benchmark::DoNotOptimize(left.data());
        n = n + 2 * kBlock > kFrames ? 0 : n + kBlock;
    }
    // One iteration is a block here; report per frame like the reference.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
    record(state, static_cast<double>(state.iterations() * kBlock));
}

void register_pairs() {
    struct Setting {
        const char* name;
        float drive, soft;
    };
    const Setting settings[] = {{"drive0_soft0", 0.0f, 0.0f},
                                {"drive24_soft0", 24.0f, 0.0f},
                                {"drive24_soft100", 24.0f, 100.0f}};
    for (const char* layout : {"stereo", "mono"}) {
        const std::uint64_t channels = std::string(layout) == "stereo" ? 2 : 1;
        for (const Setting& s : settings) {
            for (bool quiet : {false, true}) {
                const std::string base =
                    std::string(layout) + "/" + s.name + (quiet ? "/silence" : "/program");
                benchmark::RegisterBenchmark(("reference/" + base).c_str(), reference, channels,
                                             s.drive, s.soft, quiet);
                benchmark::RegisterBenchmark(("fast/" + base).c_str(), fast, channels, s.drive,
                                             s.soft, quiet);
            }
        }
    }
}

}  // namespace

/// The console report, plus a table of ns per frame for both paths and the
/// fast path's speed-up, printed after the runs.
class PairReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            const bool is_fast = name.rfind("fast/", 0) == 0;
            const double per_iteration =
                run.GetAdjustedCPUTime() * (run.time_unit == benchmark::kNanosecond ? 1.0 : 1.0);
            ns_per_frame_[name] = per_iteration / (is_fast ? kBlock : 1.0);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-40s %12s %12s %9s\n", "engine, 48 kHz", "reference", "fast", "speed-up");
        std::printf("%-40s %12s %12s %9s\n", "", "ns/frame", "ns/frame", "");
        for (const auto& [name, ns] : ns_per_frame_) {
            if (name.rfind("reference/", 0) != 0) continue;
            const std::string pair = name.substr(std::string("reference/").size());
            const auto fast = ns_per_frame_.find("fast/" + pair);
            if (fast == ns_per_frame_.end()) continue;
            std::printf("%-40s %12.1f %12.1f %8.2fx\n", pair.c_str(), ns, fast->second,
                        ns / fast->second);
        }
    }

  private:
    std::map<std::string, double> ns_per_frame_;
};

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_pairs();
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
