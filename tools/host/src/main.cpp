// ostrel-host: an offline CLAP host for audio effects.
//   ostrel-host info PLUGIN.clap
//   ostrel-host render PLUGIN.clap IN OUT [options]
//   ostrel-host bench PLUGIN.clap [options]

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio_io.h"
#include "clap_loader.h"
#include "effect.h"
#include "error_text.h"
#include "gui_command.h"
#include "true_peak.h"
#include "validate/validate.h"
#include "vst3_gui_command.h"
#include "vst3_info.h"
#ifndef _WIN32
#include "soak_command.h"
#endif

using tarnwick::host::Effect;
using tarnwick::host::HostedPlugin;
using tarnwick::host::PluginLibrary;

namespace {

using tarnwick::host::fail_with;

int usage() {
    std::cerr << "usage:\n"
                 "  ostrel-host info PLUGIN.clap|PLUGIN.vst3\n"
                 "  ostrel-host render PLUGIN.clap|PLUGIN.vst3 IN.wav OUT.wav [--set "
                 "NAME=VALUE]... [--config "
                 "mono|stereo]\n"
                 "         [--block N] [--state-in FILE] [--state-out FILE] [--bits 16|24]\n"
                 "         [--no-latency-compensation]\n"
                 "  ostrel-host bench PLUGIN.clap|PLUGIN.vst3 [--rate R] [--block N] [--seconds S] "
                 "[--set "
                 "NAME=VALUE]...\n"
                 "  ostrel-host peaks FILE.wav...                        (sample and true peak)\n"
                 "  ostrel-host validate PLUGIN.clap [--only NAME] [--seed N] [--list]\n"
                 "      [--time-limit S] [--in-process]  (each test in a child process, S s each,\n"
                 "      120 by default; --in-process runs them in this one)\n"
                 "  ostrel-host soak PLUGIN.clap [--seconds S]            (Linux, needs X)\n"
                 "  ostrel-host gui PLUGIN.clap|PLUGIN.vst3 [--scale F] [--screenshot FILE.png] "
                 "[--frames N] [--drag X,Y,DY] "
                 "[--play | --play-file IN.wav | --stopped] [--cost] [--set NAME=VALUE]...\n"
                 "    (--stopped processes silence, as a stopped transport; --cost prints the\n"
                 "     frames the editor drew, the CPU it took and a frame's cost; Linux)\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "ostrel-host: " << message << "\n";
    return 1;
}

struct Options {
    std::vector<std::string> positional;
    std::vector<std::string> sets;
    std::map<std::string, std::string> values;
    bool no_latency_compensation = false;
    bool play = false;
    bool stopped = false;
    bool cost = false;
    bool in_process = false;
    bool list = false;
};

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    static const char* with_value[] = {"--config",     "--block",  "--state-in",  "--state-out",
                                       "--bits",       "--rate",   "--seconds",   "--scale",
                                       "--screenshot", "--frames", "--play-file", "--only",
                                       "--seed",       "--drag",   "--time-limit"};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--set") {
            if (i + 1 >= argc) return fail_with(error, "--set needs NAME=VALUE");
            o.sets.push_back(argv[++i]);
        } else if (a == "--no-latency-compensation") {
            o.no_latency_compensation = true;
        } else if (a == "--play") {
            o.play = true;
        } else if (a == "--stopped") {
            o.stopped = true;
        } else if (a == "--cost") {
            o.cost = true;
        } else if (a == "--in-process") {
            o.in_process = true;
        } else if (a == "--list") {
            o.list = true;
        } else if (a.rfind("--", 0) == 0) {
            bool known = false;
            for (const char* k : with_value)
                known |= a == k;
            if (!known) return fail_with(error, "unknown option " + a);
            if (i + 1 >= argc) return fail_with(error, a + " needs a value");
            o.values[a] = argv[++i];
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

bool parse_count(const std::string& text, long min, long max, long& out) {
    try {
        std::size_t used = 0;
        out = std::stol(text, &used);
        return used == text.size() && out >= min && out <= max;
    } catch (...) {
        return false;
    }
}

std::unique_ptr<PluginLibrary> load_library(const std::string& path, std::string& error) {
    return PluginLibrary::open(path, error);
}

/// Applies --set NAME=VALUE through the plug-in's own text entry.
template <class Plugin>
bool apply_sets(Plugin& p, const std::vector<std::string>& sets, std::string& error) {
    for (const std::string& s : sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos) return fail_with(error, "--set needs NAME=VALUE, got " + s);
        if (!p.set_text(s.substr(0, eq), s.substr(eq + 1), error)) return false;
    }
    return true;
}

bool select_config(HostedPlugin& p, std::uint32_t channels) {
    const auto* configs =
        p.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr) return channels == 2;
    for (std::uint32_t i = 0; i < configs->count(p.plugin()); ++i) {
        clap_audio_ports_config_t c{};
        if (configs->get(p.plugin(), i, &c) && c.has_main_input &&
            c.main_input_channel_count == channels) {
            return configs->select(p.plugin(), c.id);
        }
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// ---- info -----------------------------------------------------------------------------------
int info(const std::string& path) {
    if (tarnwick::host::is_vst3(path)) return tarnwick::host::info_vst3(path);
    std::string error;
    auto lib = load_library(path, error);
    if (!lib) return fail(error);
    const clap_plugin_factory_t* f = lib->factory();
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    auto p = HostedPlugin::create(*lib, "", error);
    if (!p) return fail(error);
    const auto str = [](const char* s) {
        return s == nullptr ? std::string("(null)") : std::string(s);
    };
    std::cout << "plug-in:     " << str(d->name) << " " << str(d->version) << " by "
              << str(d->vendor) << "\nid:          " << str(d->id)
              << "\ndescription: " << str(d->description)
              << "\nclap:        " << d->clap_version.major << "." << d->clap_version.minor << "."
              << d->clap_version.revision << "\nfeatures:   ";
    for (const char* const* feature = d->features; feature != nullptr && *feature != nullptr;
         ++feature) {
        std::cout << " " << *feature;
    }
    std::cout << "\nextensions: ";
    for (const char* id :
         {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
          CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, "clap.gui", CLAP_EXT_REMOTE_CONTROLS,
          "clap.note-ports", "clap.voice-info"}) {
        if (p->plugin()->get_extension(p->plugin(), id) != nullptr) std::cout << " " << id;
    }
    std::cout << "\n";
    if (const auto* configs =
            p->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG)) {
        for (std::uint32_t i = 0; i < configs->count(p->plugin()); ++i) {
            clap_audio_ports_config_t c{};
            if (!configs->get(p->plugin(), i, &c)) continue;
            std::cout << "config " << c.id << " \"" << c.name << "\": " << c.input_port_count
                      << " in (" << c.main_input_channel_count << " ch "
                      << str(c.main_input_port_type) << "), " << c.output_port_count << " out ("
                      << c.main_output_channel_count << " ch " << str(c.main_output_port_type)
                      << ")\n";
        }
    }
    if (const auto* ports = p->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS)) {
        for (bool input : {true, false}) {
            for (std::uint32_t i = 0; i < ports->count(p->plugin(), input); ++i) {
                clap_audio_port_info_t port{};
                if (!ports->get(p->plugin(), i, input, &port)) continue;
                std::cout << (input ? "input  " : "output ") << i << ": id " << port.id << " \""
                          << port.name << "\" " << port.channel_count << " ch "
                          << str(port.port_type)
                          << (port.flags & CLAP_AUDIO_PORT_IS_MAIN ? " main" : "")
                          << " in-place pair " << port.in_place_pair << "\n";
            }
        }
    }
    if (const auto* params = p->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)) {
        std::cout << "parameters:\n";
        for (std::uint32_t i = 0; i < params->count(p->plugin()); ++i) {
            clap_param_info_t pi{};
            if (!params->get_info(p->plugin(), i, &pi)) continue;
            char text[256] = "";
            params->value_to_text(p->plugin(), pi.id, pi.default_value, text, sizeof text);
            std::cout << "  " << pi.id << " \"" << pi.name << "\" range " << pi.min_value << ".."
                      << pi.max_value << " default " << pi.default_value << " (" << text
                      << ") flags 0x" << std::hex << pi.flags << std::dec << "\n";
        }
    }
    std::cout << "latency before activate: " << p->latency() << "\n";
    if (p->activate(48000.0, 1, 4096)) {
        std::cout << "latency at 48000 Hz:     " << p->latency() << "\n";
    } else {
        std::cout << "activate at 48000 Hz failed\n";
    }
    for (const auto& v : p->violations)
        std::cout << "thread rule violated: " << v << "\n";
    return 0;
}

// ---- render ---------------------------------------------------------------------------------
/// A progress bar with the time left, on a terminal only, and only for work
/// that runs longer than about a second; at most ten updates a second.
class Progress {
  public:
    explicit Progress(const char* what) : what_(what), tty_(isatty(STDERR_FILENO) != 0) {}
    ~Progress() {
        if (shown_) std::fprintf(stderr, "\n");
    }
    void update(std::uint64_t done, std::uint64_t total) {
        if (!tty_ || total == 0) return;
        const auto now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (elapsed < 1.0 ||
            (shown_ && now - last_ < std::chrono::milliseconds(100) && done < total))
            return;
        last_ = now;
        shown_ = true;
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        const int width = 30;
        const auto filled = static_cast<int>(fraction * width);
        const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%  %.0f s left ", what_,
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(),
                     static_cast<int>(100.0 * fraction), std::ceil(left));
    }

  private:
    using Clock = std::chrono::steady_clock;
    const char* what_;
    bool tty_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

/// What render takes from its command line.
struct RenderJob {
    std::string plugin_path, in_path, out_path;
    long block = 512;
    int bits = 32;
    std::uint32_t channels = 0;  ///< 0: follow the input file
};

bool parse_render_job(const Options& o, RenderJob& job, std::string& error) {
    job.plugin_path = o.positional[0];
    job.in_path = o.positional[1];
    job.out_path = o.positional[2];
    if (o.values.count("--block") && !parse_count(o.values.at("--block"), 1, 1 << 20, job.block)) {
        return fail_with(error, "--block takes a whole number from 1 to 1048576");
    }
    if (o.values.count("--bits")) {
        const std::string& b = o.values.at("--bits");
        if (b != "16" && b != "24") return fail_with(error, "--bits takes 16 or 24");
        job.bits = b == "16" ? 16 : 24;
    }
    if (o.values.count("--config")) {
        const std::string& c = o.values.at("--config");
        if (c != "mono" && c != "stereo") return fail_with(error, "--config takes mono or stereo");
        job.channels = c == "mono" ? 1 : 2;
    }
    return true;
}

/// Loads the plug-in, selects the channels, restores --state-in, applies
/// --set and activates it at the file's rate.
std::unique_ptr<Effect> start_effect(const Options& o, const RenderJob& job,
                                     std::uint32_t sample_rate, std::string& error) {
    auto effect = tarnwick::host::open_effect(job.plugin_path, error);
    if (!effect) return nullptr;
    if (!effect->set_channels(job.channels)) {
        fail_with(error, "the plug-in has no " +
                             std::string(job.channels == 1 ? "mono" : "stereo") + " configuration");
        return nullptr;
    }
    if (o.values.count("--state-in")) {
        const std::string& path = o.values.at("--state-in");
        const auto blob = read_file(path);
        if (!blob) {
            fail_with(error, "cannot read " + path);
            return nullptr;
        }
        if (!effect->load_state(*blob)) {
            fail_with(error, "the plug-in refused the state in " + path);
            return nullptr;
        }
    }
    if (!apply_sets(*effect, o.sets, error)) return nullptr;
    if (!effect->activate(static_cast<double>(sample_rate),
                          static_cast<std::uint32_t>(job.block))) {
        fail_with(error,
                  "the plug-in refused to activate at " + std::to_string(sample_rate) + " Hz");
        return nullptr;
    }
    return effect;
}

/// Runs the whole file through the plug-in in blocks; with `latency` > 0 the
/// input is followed by that much silence and the output moved back by it.
std::vector<float> process_file(Effect& p, const tarnwick::host::AudioFile& input,
                                std::uint32_t channels, std::size_t block, std::uint64_t latency) {
    const std::uint32_t file_channels = input.channels;
    const std::vector<float>& interleaved = input.interleaved;
    const std::uint64_t frames = interleaved.size() / file_channels;
    const std::uint64_t total = frames + latency;
    std::vector<float> out_interleaved(frames * channels);
    std::vector<std::vector<float>> bin(channels, std::vector<float>(block));
    std::vector<std::vector<float>> bout = bin;
    Progress progress("rendering");
    for (std::uint64_t start = 0; start < total; start += block) {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, total - start));
        for (std::uint32_t c = 0; c < channels; ++c) {
            const std::uint32_t src = std::min(c, file_channels - 1);
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint64_t f = start + i;
                bin[c][i] = f < frames ? interleaved[f * file_channels + src] : 0.0f;
            }
        }
        p.process(bin, bout, n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t f = start + i;
            if (f < latency || f - latency >= frames) continue;
            for (std::uint32_t c = 0; c < channels; ++c) {
                out_interleaved[(f - latency) * channels + c] = bout[c][i];
            }
        }
        progress.update(std::min(total, start + n), total);
    }
    return out_interleaved;
}

bool write_state_file(Effect& p, const std::string& path, std::string& error) {
    const auto blob = p.save_state();
    if (!blob) return fail_with(error, "the plug-in could not save its state");
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(blob->data()),
            static_cast<std::streamsize>(blob->size()));
    return static_cast<bool>(f) || fail_with(error, "cannot write " + path);
}

int render(const Options& o) {
    if (o.positional.size() != 3) return usage();
    RenderJob job;
    std::string error;
    if (!parse_render_job(o, job, error)) return fail(error);

    tarnwick::host::AudioFile input;
    if (!tarnwick::host::read_audio(job.in_path, input, error)) return fail(error);
    if (input.channels < 1 || input.channels > 2)
        return fail(job.in_path + " must be mono or stereo");
    if (job.channels == 0) job.channels = input.channels;

    auto p = start_effect(o, job, input.sample_rate, error);
    if (!p) return fail(error);
    const std::uint64_t latency = o.no_latency_compensation ? 0 : p->latency();
    std::vector<float> output =
        process_file(*p, input, job.channels, static_cast<std::size_t>(job.block), latency);
    p->stop();

    if (o.values.count("--state-out") && !write_state_file(*p, o.values.at("--state-out"), error)) {
        return fail(error);
    }
    const tarnwick::host::AudioFile file{input.sample_rate, job.channels, std::move(output)};
    if (!tarnwick::host::write_audio(job.out_path, file, job.bits, error)) return fail(error);
    // The ceiling holds for samples; between them the waveform may rise above it.
    std::cout << "input:  "
              << tarnwick::host::peaks_text(
                     tarnwick::host::measure_peaks(input.interleaved, input.channels))
              << "\noutput: "
              << tarnwick::host::peaks_text(
                     tarnwick::host::measure_peaks(file.interleaved, file.channels))
              << " (" << job.out_path << ")\n";
    for (const auto& v : p->violations())
        std::cerr << "thread rule violated: " << v << "\n";
    return 0;
}

/// Bytes the C heap has handed out (glibc); 0 where that is not known.
std::size_t heap_in_use() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// ---- bench ----------------------------------------------------------------------------------
int bench(const Options& o) {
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
    auto p = tarnwick::host::open_effect(o.positional[0], error);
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

    // Program material: a loud sub under chords and noise bursts.
    const std::uint64_t total =
        static_cast<std::uint64_t>(rate) * static_cast<std::uint64_t>(seconds);
    const auto n = static_cast<std::size_t>(block);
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
    std::vector<std::vector<float>> in(2, std::vector<float>(n)), out = in;
    double busy = 0.0;
    std::size_t pos = 0;
    {
        Progress progress("benchmarking");
        for (std::uint64_t done = 0; done < total; done += n) {
            progress.update(done, total);
            for (std::size_t c = 0; c < 2; ++c) {
                for (std::size_t i = 0; i < n; ++i)
                    in[c][i] = material[c][(pos + i) % material[c].size()];
            }
            pos = (pos + n) % material[0].size();
            const auto block_start = std::chrono::steady_clock::now();
            p->process(in, out, static_cast<std::uint32_t>(n));
            busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - block_start)
                        .count();
        }
        progress.update(total, total);
    }
    const double frames = static_cast<double>((total + n - 1) / n * n);
    std::printf("%s: %.1f ns per frame, realtime factor %.1fx (%ld Hz, block %ld, %ld s stereo)\n",
                o.positional[0].c_str(), busy / frames * 1e9,
                frames / static_cast<double>(rate) / busy, rate, block, seconds);
    return 0;
}

// ---- gui ------------------------------------------------------------------------------------
int gui(const Options& o) {
    if (o.positional.size() != 1) return usage();
    tarnwick::host::GuiOptions g;
    if (o.values.count("--scale")) {
        try {
            g.scale = std::stod(o.values.at("--scale"));
        } catch (...) {
            return fail("--scale takes a number");
        }
        if (!(g.scale > 0.0 && g.scale <= 4.0)) return fail("--scale takes a number from 0 to 4");
    }
    long frames = 0;
    if (o.values.count("--frames") && !parse_count(o.values.at("--frames"), 1, 1000000, frames)) {
        return fail("--frames takes a whole number from 1");
    }
    g.frames = static_cast<int>(frames);
    if (o.values.count("--drag")) {
        if (std::sscanf(o.values.at("--drag").c_str(), "%d,%d,%d", &g.drag_x, &g.drag_y,
                        &g.drag_dy) != 3) {
            return fail("--drag takes X,Y,DY in points");
        }
        g.drag = true;
    }
    if (o.values.count("--screenshot")) {
        g.screenshot = o.values.at("--screenshot");
        if (g.frames == 0) g.frames = 20;
    }
    g.stopped = o.stopped;
    g.play = o.play || o.stopped || o.values.count("--play-file") > 0;
    g.report_cost = o.cost;
    std::string error;
    if (o.values.count("--play-file")) {
        tarnwick::host::AudioFile music;
        if (!tarnwick::host::read_audio(o.values.at("--play-file"), music, error))
            return fail(error);
        g.music.assign(music.channels,
                       std::vector<float>(music.interleaved.size() / music.channels));
        for (std::size_t i = 0; i < music.interleaved.size(); ++i)
            g.music[i % music.channels][i / music.channels] = music.interleaved[i];
    }
    if (tarnwick::host::is_vst3(o.positional[0])) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const std::string& set : o.sets) {
            const auto eq = set.find('=');
            if (eq == std::string::npos) return fail("--set needs NAME=VALUE, got " + set);
            values.emplace_back(set.substr(0, eq), set.substr(eq + 1));
        }
        return tarnwick::host::run_gui_vst3(o.positional[0], g, values);
    }
    auto lib = load_library(o.positional[0], error);
    if (!lib) return fail(error);
    auto p = HostedPlugin::create(*lib, "", error);
    if (!p) return fail(error);
    if (!apply_sets(*p, o.sets, error)) return fail(error);
    if (g.play) {
        select_config(*p, 2);
        if (!p->activate(48000.0, 1, 720) || !p->start_processing()) return fail("activate failed");
    }
    const int result = tarnwick::host::run_gui(*p, g);
    for (const auto& v : p->violations)
        std::cerr << "thread rule violated: " << v << "\n";
    return result;
}

}  // namespace

// ---- soak -----------------------------------------------------------------------------------
int soak(const Options& o) {
#ifdef _WIN32
    (void)o;
    return fail("soak runs on Linux (X11) only");
#else
    if (o.positional.size() != 1) return usage();
    long seconds = 600;
    if (o.values.count("--seconds") && !parse_count(o.values.at("--seconds"), 1, 86400, seconds)) {
        return fail("--seconds takes 1..86400");
    }
    std::string error;
    auto lib = load_library(o.positional[0], error);
    if (!lib) return fail(error);
    auto p = HostedPlugin::create(*lib, "", error);
    if (!p) return fail(error);
    return tarnwick::host::run_soak(*p, static_cast<int>(seconds));
#endif
}

// ---- validate -------------------------------------------------------------------------------
int validate(const Options& o) {
    if (o.positional.size() != 1) return usage();
    tarnwick::host::ValidateOptions v;
    if (o.values.count("--only")) v.only = o.values.at("--only");
    if (o.values.count("--seed")) {
        long seed = 0;
        if (!parse_count(o.values.at("--seed"), 0, 0x7fffffff, seed)) {
            return fail("--seed takes a whole number");
        }
        v.seed = static_cast<std::uint64_t>(seed);
    }
    if (o.values.count("--time-limit")) {
        long seconds = 0;
        if (!parse_count(o.values.at("--time-limit"), 1, 86400, seconds)) {
            return fail("--time-limit takes a whole number of seconds");
        }
        v.time_limit = std::chrono::seconds(seconds);
    }
    v.list = o.list;
    v.in_process = o.in_process;
    return tarnwick::host::run_validate(o.positional[0], v);
}

/// Sample and true peak of each file, one line a file.
int peaks(const Options& o) {
    if (o.positional.empty()) return usage();
    for (const std::string& path : o.positional) {
        tarnwick::host::AudioFile file;
        std::string error;
        if (!tarnwick::host::read_audio(path, file, error)) return fail(error);
        std::cout << path << ": "
                  << tarnwick::host::peaks_text(
                         tarnwick::host::measure_peaks(file.interleaved, file.channels))
                  << "\n";
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string command = argv[1];
    Options o;
    std::string error;
    if (!parse_options(argc, argv, o, error)) return fail(error);
    if (command == "info") return o.positional.size() == 1 ? info(o.positional[0]) : usage();
    if (command == "render") return render(o);
    if (command == "bench") return bench(o);
    if (command == "gui") return gui(o);
    if (command == "validate") return validate(o);
    if (command == "soak") return soak(o);
    if (command == "peaks") return peaks(o);
    return usage();
}
