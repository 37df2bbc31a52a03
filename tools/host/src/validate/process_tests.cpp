// Processing with default parameters: buffers, sample rates, block sizes,
// lifecycle, port configurations and denormal input.

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "suite.h"

namespace tarnwick::host::validate {
namespace {

// Runs noise through the plug-in at its default parameter values and varies one thing at a time:
// shared buffers, sample rate, block length, restarts, port layout and tiny input. The tests
// activate an instance, start processing, and then feed it through run_noise or a BlockChecker,
// whose run gives back an empty string or the first problem. One generator is passed along by
// reference, so successive blocks differ. This constant is the largest block that block_sizes
// announces at activation, and no block it sends may be longer.
constexpr std::uint32_t MAX_BLOCK = 16384;

/// A few blocks of noise at `frames`; empty when every block passed.
std::string run_noise(HostedPlugin& p, std::uint32_t frames, bool in_place, std::mt19937_64& rng,
                      int blocks = 3) {
    // Each call builds a new checker sized for this block length, so calls with different lengths
    // can follow each other on one instance.
    BlockChecker checker(p, main_channels(p), frames);
    for (int b = 0; b < blocks; ++b) {
        const std::string problem =
            checker.run(noise(main_channels(p), frames, rng), frames, in_place);
        if (!problem.empty()) return problem;
    }
    return {};
}

Outcome buffers(Suite& suite, bool in_place) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    if (!p->activate(48000.0, 1, 1024) || !p->start_processing()) {
        return fail("refused to activate at 48000 Hz");
    }
    // A different number for each mode, so the two tests do not play the same noise.
    auto rng = suite.random(in_place ? 2 : 1);
    const std::string problem = run_noise(*p, 1024, in_place, rng, 20);
    return checked(*p, problem.empty() ? pass() : fail(problem));
}

Outcome sample_rates(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    const double rates[] = {8000.0,   22050.0,  44100.0,   48000.0,   88200.0,   96000.0,  192000.0,
                            384000.0, 768000.0, 1234.5678, 12345.678, 45678.901, 123456.78};
    auto rng = suite.random(3);
    std::string refused;
    for (double rate : rates) {
        // The instance must be inactive at this point, which is why each pass through the loop
        // ends with stop_processing and deactivate, even when a problem was found.
        if (!p->activate(rate, 1, 512)) {
            char text[32];
            // Builds a list for the report with a comma before every entry but the first. %g keeps
            // six significant digits, so 1234.5678 appears as 1234.57.
            std::snprintf(text, sizeof text, "%s%g", refused.empty() ? "" : ", ", rate);
            refused += text;
            // A refusal is a valid answer; the instance must still work.
            if (!p->activate(48000.0, 1, 512)) {
                return fail("after refusing " + std::to_string(rate) + " Hz it refused 48000 Hz");
            }
        }
        // Reached after a refusal too, in which case the instance now runs at 48000 Hz and has to
        // process normally there.
        p->start_processing();
        const std::string problem = run_noise(*p, 512, false, rng);
        p->stop_processing();
        p->deactivate();
        if (!problem.empty()) return fail(std::to_string(rate) + " Hz: " + problem);
    }
    return checked(*p, pass(refused.empty() ? "" : "refused (a valid answer): " + refused + " Hz"));
}

Outcome block_sizes(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    if (!p->activate(48000.0, 1, MAX_BLOCK) || !p->start_processing()) {
        return fail("refused to activate with blocks of 1 to 16384 frames");
    }
    auto rng = suite.random(4);
    std::vector<std::uint32_t> sizes = {1, 10, 17, 256, 1024, 1536, 2027, 4096, 16384};
    // Both ends are included, so 1 and 16384 may be drawn; the limit must not exceed the maximum
    // passed to activate above.
    std::uniform_int_distribution<std::uint32_t> any(1, MAX_BLOCK);
    for (int i = 0; i < 20; ++i)
        sizes.push_back(any(rng));
    for (std::uint32_t frames : sizes) {
        // Odd lengths run in place and even ones do not, so one loop covers both ways: 17 and 2027
        // share a buffer, 256 and 4096 use two.
        const std::string problem = run_noise(*p, frames, frames % 2 == 1, rng, 2);
        if (!problem.empty()) return fail("blocks of " + std::to_string(frames) + ": " + problem);
    }
    return checked(*p, pass());
}

Outcome lifecycle(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    auto rng = suite.random(5);
    for (int round = 0; round < 3; ++round) {
        if (!p->activate(44100.0, 32, 2048) || !p->start_processing())
            return fail("activate failed");
        std::string problem = run_noise(*p, 2048, false, rng);
        // Reset is called between two runs while still active and processing. The runs use the two
        // ends of the announced range, first 2048 frames and then 32.
        p->reset();
        if (problem.empty()) problem = run_noise(*p, 32, true, rng);
        // Stops and deactivates before the result is looked at, so the next round can activate
        // again. Three rounds show whether a restart leaves anything behind.
        p->stop_processing();
        p->deactivate();
        if (!problem.empty()) return fail("round " + std::to_string(round) + ": " + problem);
    }
    return checked(*p, pass());
}

Outcome port_configs(Suite& suite) {
    std::string error;
    auto probe = suite.instance(error);
    if (!probe) return fail(error);
    const auto* configs =
        probe->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr) return skip("no audio-ports-config extension");
    const std::uint32_t count = configs->count(probe->plugin());
    auto rng = suite.random(6);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_audio_ports_config_t config{};
        if (!configs->get(probe->plugin(), i, &config)) return fail("config " + std::to_string(i));
        // A fresh instance for every configuration, so none starts from the ports an earlier one
        // selected. CLAP allows select only while the plug-in is inactive, so it has to come
        // before activate.
        auto p = suite.instance(error);
        if (!p) return fail(error);
        const auto* ext =
            p->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
        if (!ext->select(p->plugin(), config.id)) {
            return fail(std::string("refused its own configuration \"") + config.name + "\"");
        }
        // The ports must already follow the selection here, since the noise below is sized by
        // them.
        if (main_channels(*p) != config.main_input_channel_count) {
            return fail(std::string("\"") + config.name +
                        "\": the ports disagree with the configuration");
        }
        if (!p->activate(48000.0, 1, 512) || !p->start_processing()) return fail("activate failed");
        const std::string problem = run_noise(*p, 512, false, rng);
        if (!problem.empty()) return fail(std::string("\"") + config.name + "\": " + problem);
        // Done inside the loop, because this instance is gone when the next configuration starts.
        const Outcome rules = checked(*p, pass());
        if (rules.kind == Outcome::Kind::Fail) return rules;
    }
    return pass(std::to_string(count) + " configurations");
}

/// Seconds of CPU for `blocks` blocks of the given input.
double time_blocks(HostedPlugin& p, const std::vector<std::vector<float>>& input, int blocks) {
    // Copies the input before the clock starts, so allocation is not measured; `out` only needs
    // the same shape.
    std::vector<std::vector<float>> in = input, out = input;
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        p.process(in, out, static_cast<std::uint32_t>(input[0].size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Outcome denormals(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    if (!p->activate(48000.0, 1, 512) || !p->start_processing()) return fail("activate failed");
    auto rng = suite.random(7);
    const std::uint32_t channels = main_channels(*p);
    const auto program = noise(channels, 512, rng, 0.5f);
    // The smallest normal float is about 1.18e-38, so samples of at most 1e-39 are all subnormal.
    const auto tiny = noise(channels, 512, rng, 1e-39f);  // subnormal floats
    BlockChecker checker(*p, channels, 512);
    // Checks the output for correctness first and apart from the timing, because time_blocks
    // measures without looking at the result.
    for (int b = 0; b < 50; ++b) {
        const std::string problem = checker.run(tiny, 512);
        if (!problem.empty()) return fail("denormal input: " + problem);
    }
    // The best of three runs of each, to see through a busy machine.
    double normal = 1e9, denormal = 1e9;
    // Both kinds alternate within a run, so a slow spell of the machine is less likely to hit only
    // one of them. The starting 1e9 is replaced by the first measurement.
    for (int run = 0; run < 3; ++run) {
        normal = std::min(normal, time_blocks(*p, program, 400));
        denormal = std::min(denormal, time_blocks(*p, tiny, 400));
    }
    char reason[96];
    std::snprintf(reason, sizeof reason, "denormal input costs %.2f times program material",
                  denormal / normal);
    // Extra cost only warns. With 0.010 s for normal input, 0.011 s is a ratio of 1.10 and passes,
    // while 0.013 s is 1.30 and warns.
    return checked(*p, denormal > 1.2 * normal ? warn(reason) : pass(reason));
}

}  // namespace

void add_process_tests(std::vector<Test>& tests) {
    tests.push_back(
        {"process-out-of-place",
         "random input, defaults: finite output, input untouched, nothing past the block",
         [](Suite& s) { return buffers(s, false); }});
    tests.push_back({"process-in-place", "the same with one buffer for input and output",
                     [](Suite& s) { return buffers(s, true); }});
    tests.push_back({"process-sample-rates",
                     "8 kHz to 768 kHz and fractional rates; a refusal leaves it usable",
                     sample_rates});
    tests.push_back(
        {"process-block-sizes", "blocks of 1 to 16384 frames, fixed and random", block_sizes});
    tests.push_back({"process-lifecycle", "reset, deactivate and activate again", lifecycle});
    tests.push_back(
        {"process-port-configs", "every audio-port configuration processes", port_configs});
    tests.push_back({"process-denormals", "denormal input: finite output, no slowdown", denormals});
}

}  // namespace tarnwick::host::validate
