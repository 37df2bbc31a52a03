// ostrel-host soak: a long session as a DAW would run it, on X11.

#include "soak_command.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

#include "x11_host.h"

namespace tarnwick::host {
namespace {

/// Resident memory of this process in KiB (Linux).
long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4;
}

struct AudioReport {
    std::atomic<long> blocks{0};
    std::atomic<long> non_finite{0};
    std::atomic<long> errors{0};
    std::atomic<long> late{0};
};

/// The audio thread: 512-frame blocks at 48 kHz in real time, music with a
/// loud sub and bursts, random automation of every settable parameter.
void audio_thread(HostedPlugin& p, const std::atomic<bool>& stop, AudioReport& report) {
    constexpr std::uint32_t frames = 512;
    const auto period = std::chrono::microseconds(frames * 1000000LL / 48000);
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    std::vector<clap_param_info_t> infos;
    for (std::uint32_t i = 0; params != nullptr && i < params->count(p.plugin()); ++i) {
        clap_param_info_t info{};
        if (params->get_info(p.plugin(), i, &info) && (info.flags & CLAP_PARAM_IS_BYPASS) == 0) {
            infos.push_back(info);
        }
    }
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<std::vector<float>> in(2, std::vector<float>(frames)), out = in;
    std::uint64_t n = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
        for (std::uint32_t i = 0; i < frames; ++i, ++n) {
            const double t = static_cast<double>(n) / 48000.0;
            const double burst = std::exp(-25.0 * std::fmod(t, 0.25));
            in[0][i] = in[1][i] =
                static_cast<float>(0.7 * std::sin(2.0 * std::numbers::pi * 48.0 * t) +
                                   0.8 * burst * (unit(rng) * 2.0 - 1.0));
        }
        for (int e = 0; e < 4 && !infos.empty(); ++e) {
            const clap_param_info_t& info = infos[rng() % infos.size()];
            p.queue({info.id, info.min_value + unit(rng) * (info.max_value - info.min_value), false,
                     static_cast<std::uint32_t>(e * 128)});
        }
        if (p.process(in, out, frames) == CLAP_PROCESS_ERROR) report.errors.fetch_add(1);
        for (const auto& channel : out) {
            for (float v : channel)
                if (!std::isfinite(v)) report.non_finite.fetch_add(1);
        }
        report.blocks.fetch_add(1);
        next += period;
        if (std::chrono::steady_clock::now() > next + period) report.late.fetch_add(1);
        std::this_thread::sleep_until(next);
    }
}

/// What the main thread counted.
struct MainReport {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long saves = 0, failed_state = 0;
    long start_kib = 0;  ///< resident memory after 5 s
};

/// The main thread's part: the editor's frames, and a save and load of the
/// state every 100 ms (state calls belong to the main thread); a line a minute.
MainReport run_main_thread(HostedPlugin& p, HostWindow& host, int seconds,
                           const AudioReport& audio) {
    MainReport m;
    const auto end = m.start + std::chrono::seconds(seconds);
    long minute = 0;
    auto next = m.start;
    while (std::chrono::steady_clock::now() < end && host.still_open()) {
        next += tick_period(p);
        std::this_thread::sleep_until(next);
        host_tick(p);
        const auto elapsed = std::chrono::steady_clock::now() - m.start;
        if (m.start_kib == 0 && elapsed > std::chrono::seconds(5)) m.start_kib = resident_kib();
        if (elapsed / std::chrono::milliseconds(100) > m.saves) {
            ++m.saves;
            const auto blob = p.save_state();
            if (!blob || !p.load_state(*blob)) ++m.failed_state;
        }
        if (elapsed / std::chrono::minutes(1) > minute) {
            ++minute;
            std::printf("soak: %ld min, %ld blocks, resident %ld KiB\n", minute,
                        audio.blocks.load(), resident_kib());
            std::fflush(stdout);
        }
    }
    return m;
}

/// Prints the summary; true when nothing went wrong.
bool summarise(const HostedPlugin& p, int seconds, const MainReport& m, long end_kib,
               const AudioReport& audio) {
    const long expected = static_cast<long>(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m.start).count() *
        48000.0 / 512.0);
    std::printf(
        "soak: %d s, %ld blocks processed (%ld expected in real time), %ld late by more "
        "than a block\n",
        seconds, audio.blocks.load(), expected, audio.late.load());
    std::printf("soak: resident memory %ld KiB after 5 s, %ld KiB at the end\n", m.start_kib,
                end_kib);
    std::printf(
        "soak: %ld state saves and loads, %ld failed; %ld non-finite samples; %ld "
        "process errors; %zu host-rule violations\n",
        m.saves, m.failed_state, audio.non_finite.load(), audio.errors.load(), p.violations.size());
    return m.failed_state == 0 && audio.non_finite.load() == 0 && audio.errors.load() == 0 &&
           p.violations.empty();
}

}  // namespace

int run_soak(HostedPlugin& p, int seconds) {
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    Display* display = open_display();
    if (display == nullptr || gui == nullptr) {
        std::cerr << "ostrel-host: the soak needs an X display and a plug-in editor\n";
        return 1;
    }
    if (!p.activate(48000.0, 1, 512) || !p.start_processing()) {
        std::cerr << "ostrel-host: the plug-in refused to activate\n";
        return 1;
    }
    std::uint32_t width = 0, height = 0;
    if (!gui->create(p.plugin(), CLAP_WINDOW_API_X11, false) ||
        !gui->get_size(p.plugin(), &width, &height)) {
        std::cerr << "ostrel-host: the plug-in refused to create its editor\n";
        return 1;
    }
    int result = 0;
    {
        HostWindow host(display, width, height);
        if (!embed_editor(p, host)) {
            std::cerr << "ostrel-host: the editor could not open\n";
            return 1;
        }
        std::atomic<bool> stop{false};
        AudioReport audio;
        std::thread worker([&] { audio_thread(p, stop, audio); });
        const MainReport m = run_main_thread(p, host, seconds, audio);
        stop.store(true);
        worker.join();
        const long end_kib = resident_kib();
        gui->destroy(p.plugin());
        p.on_request_resize = nullptr;
        result = summarise(p, seconds, m, end_kib, audio) ? 0 : 1;
    }
    XCloseDisplay(display);
    return result;
}

}  // namespace tarnwick::host
