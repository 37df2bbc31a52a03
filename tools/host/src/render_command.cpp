// ostrel-host render: an audio file through the plug-in, latency-compensated,
// with the sample and true peaks of what went in and came out.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "audio_io.h"
#include "commands.h"
#include "effect.h"
#include "progress.h"
#include "true_peak.h"

namespace tarnwick::host {
namespace {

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
/// --preset and --set, and activates it at the file's rate.
std::unique_ptr<Effect> start_effect(const Options& o, const RenderJob& job,
                                     std::uint32_t sample_rate, std::string& error) {
    auto effect = open_effect(job.plugin_path, error);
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
    if (o.values.count("--preset") && !apply_preset(*effect, o, error)) return nullptr;
    if (!apply_sets(*effect, o.sets, error)) return nullptr;
    if (!effect->activate(static_cast<double>(sample_rate),
                          static_cast<std::uint32_t>(job.block))) {
        fail_with(error,
                  "the plug-in refused to activate at " + std::to_string(sample_rate) + " Hz");
        return nullptr;
    }
    return effect;
}

std::string format_db(double db) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB", db == 0.0 ? 0.0 : db);  // never "-0.0"
    return text;
}

/// What the plug-in reported to a host's gain-reduction meter after each
/// block: the deepest reduction and the last value.
struct GainMeter {
    bool reported = false;
    double deepest = 0.0;
    double last = 0.0;
    void add(double db) {
        reported = true;
        deepest = std::min(deepest, db);
        last = db;
    }
};

/// Runs the whole file through the plug-in in blocks; with `latency` > 0 the
/// input is followed by that much silence and the output moved back by it.
std::vector<float> process_file(Effect& p, const AudioFile& input, std::uint32_t channels,
                                std::size_t block, std::uint64_t latency, GainMeter& meter) {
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
        if (const auto gain = p.gain_adjustment()) meter.add(*gain);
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

}  // namespace

int render_command(const Options& o) {
    if (o.positional.size() != 3) return usage();
    RenderJob job;
    std::string error;
    if (!parse_render_job(o, job, error)) return fail(error);

    AudioFile input;
    if (!read_audio(job.in_path, input, error)) return fail(error);
    if (input.channels < 1 || input.channels > 2)
        return fail(job.in_path + " must be mono or stereo");
    if (job.channels == 0) job.channels = input.channels;

    auto p = start_effect(o, job, input.sample_rate, error);
    if (!p) return fail(error);
    const std::uint64_t latency = o.no_latency_compensation ? 0 : p->latency();
    GainMeter meter;
    std::vector<float> output =
        process_file(*p, input, job.channels, static_cast<std::size_t>(job.block), latency, meter);
    p->stop();

    if (o.values.count("--state-out") && !write_state_file(*p, o.values.at("--state-out"), error)) {
        return fail(error);
    }
    const AudioFile file{input.sample_rate, job.channels, std::move(output)};
    if (!write_audio(job.out_path, file, job.bits, error)) return fail(error);
    // The ceiling holds for samples; between them the waveform may rise above it.
    std::cout << "input:  " << peaks_text(measure_peaks(input.interleaved, input.channels))
              << "\noutput: " << peaks_text(measure_peaks(file.interleaved, file.channels)) << " ("
              << job.out_path << ")\n";
    if (meter.reported) {
        std::cout << "gain adjustment (the plug-in's meter for the host): deepest "
                  << format_db(meter.deepest) << ", last " << format_db(meter.last) << "\n";
    }
    for (const auto& v : p->violations())
        std::cerr << "thread rule violated: " << v << "\n";
    return 0;
}

}  // namespace tarnwick::host
