// ostrel-host bench: what a plug-in costs a host, to load and per frame.

#include <chrono>
#include <cmath>
#include <cstdio>  // first: it tells whether this is glibc
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "commands.h"
#include "effect.h"
#include "progress.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tarnwick::host {
namespace {

/// Bytes the C heap has handed out (glibc); 0 where that is not known.
std::size_t heap_in_use() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

/// Program material: a loud sub under chords and noise bursts, one second.
std::vector<std::vector<float>> program_material(long rate) {
    std::vector<std::vector<float>> material(2, std::vector<float>(static_cast<std::size_t>(rate)));
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 0.15);
    for (std::size_t i = 0; i < material[0].size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(rate);
        const double tau = 2.0 * std::numbers::pi;
        const double burst = std::exp(-30.0 * std::fmod(t, 0.125));
        const double v = 0.7 * std::sin(tau * 48.0 * t) + 0.25 * std::sin(tau * 440.0 * t) +
                         0.2 * std::sin(tau * 1320.0 * t);
        material[0][i] = static_cast<float>(v + burst * noise(rng));
        material[1][i] = static_cast<float>(v + burst * noise(rng));
    }
    return material;
}

/// Seconds spent in process() for `total` frames of the looped material in
/// blocks of `n`.
double time_blocks(Effect& p, const std::vector<std::vector<float>>& material, std::uint64_t total,
                   std::size_t n) {
    std::vector<std::vector<float>> in(2, std::vector<float>(n)), out = in;
    double busy = 0.0;
    std::size_t pos = 0;
    Progress progress("benchmarking");
    for (std::uint64_t done = 0; done < total; done += n) {
        progress.update(done, total);
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < n; ++i)
                in[c][i] = material[c][(pos + i) % material[c].size()];
        }
        pos = (pos + n) % material[0].size();
        const auto block_start = std::chrono::steady_clock::now();
        p.process(in, out, static_cast<std::uint32_t>(n));
        busy +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - block_start).count();
    }
    progress.update(total, total);
    return busy;
}

}  // namespace

int bench_command(const Options& o) {
    if (o.positional.size() != 1) return usage();
    long rate = 48000, block = 512, seconds = 10;
    if (o.values.count("--rate") && !parse_count(o.values.at("--rate"), 8000, 384000, rate))
        return fail("--rate takes 8000..384000");
    if (o.values.count("--block") && !parse_count(o.values.at("--block"), 1, 1 << 16, block))
        return fail("--block takes 1..65536");
    if (o.values.count("--seconds") && !parse_count(o.values.at("--seconds"), 1, 3600, seconds))
        return fail("--seconds takes 1..3600");

    // What a host pays before audio flows: the library with its descriptors,
    // an instance, and (glibc) the heap an active instance holds.
    std::string error;
    const std::size_t heap_before = heap_in_use();
    auto p = open_effect(o.positional[0], error);
    if (!p) return fail(error);
    p->set_channels(2);
    if (!apply_sets(*p, o.sets, error)) return fail(error);
    if (!p->activate(static_cast<double>(rate), static_cast<std::uint32_t>(block)))
        return fail("activate failed");
    const std::size_t heap_after = heap_in_use();
    std::printf("%s: library load and descriptor read %.2f ms, instance creation %.2f ms",
                o.positional[0].c_str(), p->load_ms, p->create_ms);
    if (heap_after >= heap_before && heap_before > 0) {
        std::printf(", heap of an active instance (host's share included) %.1f KiB",
                    static_cast<double>(heap_after - heap_before) / 1024.0);
    }
    std::printf("\n");

    const std::uint64_t total =
        static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(seconds);
    const auto n = static_cast<std::size_t>(block);
    const double busy = time_blocks(*p, program_material(rate), total, n);
    const double frames = static_cast<double>((total + n - 1) / n * n);
    std::printf("%s: %.1f ns per frame, realtime factor %.1fx (%ld Hz, block %ld, %ld s stereo)\n",
                o.positional[0].c_str(), busy / frames * 1e9,
                frames / static_cast<double>(rate) / busy, rate, block, seconds);
    return 0;
}

}  // namespace tarnwick::host
