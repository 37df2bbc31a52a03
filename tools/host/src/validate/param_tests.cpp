// Parameters: texts, the two ways of setting values, foreign events, random
// automation and modulation, defaults.

#include <cmath>
#include <cstring>

#include "suite.h"

namespace tarnwick::host::validate {
namespace {

// Sets parameters by every route the tests know, through params.flush, process events and
// modulation, and checks what the plug-in then reports or plays. Each test takes the parameter
// list from param_infos and skips when it is empty. Random values come from a generator with a
// fixed number per test, which keeps the tests' random streams apart. Values are compared bit for
// bit with memcmp, whereas texts are compared as texts. The automation tests are all one function,
// automate, called with different spacing and kinds of event.
std::optional<std::string> text_of(const HostedPlugin& p, clap_id id, double value) {
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    char text[256] = {};
    if (!params->value_to_text(p.plugin(), id, value, text, sizeof text)) return std::nullopt;
    return std::string(text);
}

// The counterpart of text_of: an empty result means the plug-in refused the text. Both need a
// plug-in that has the params extension.
std::optional<double> value_of(const HostedPlugin& p, clap_id id, const std::string& text) {
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (!params->text_to_value(p.plugin(), id, text.c_str(), &value)) return std::nullopt;
    return value;
}

Outcome text_round_trip(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    const auto infos = param_infos(*p);
    if (infos.empty()) return skip("no parameters");
    auto rng = suite.random(11);
    int checked_values = 0;
    for (const clap_param_info_t& info : infos) {
        // Both ends and the default are always tried, as rounding and special texts tend to show
        // there; with the 20 random values that makes 23 per parameter.
        std::vector<double> values = {info.min_value, info.max_value, info.default_value};
        for (int i = 0; i < 20; ++i)
            values.push_back(random_value(info, rng));
        for (double v : values) {
            const auto text = text_of(*p, info.id, v);
            if (!text) continue;  // a plug-in may show no text for a value
            const auto back = value_of(*p, info.id, *text);
            if (!back)
                return fail(std::string(info.name) + ": its own text \"" + *text + "\" is refused");
            // Texts are compared because a text may round. If 0.1234 shows as "0.12", it reads
            // back as 0.12, which shows as "0.12" again and passes although the number changed.
            const auto again = text_of(*p, info.id, *back);
            // Compares two optionals, so a value that suddenly has no text also differs and is
            // reported as "(none)".
            if (again != text) {
                return fail(std::string(info.name) + ": \"" + *text + "\" reads back as \"" +
                            again.value_or("(none)") + "\"");
            }
            // Counts only the values that made the full round trip; those without a text are left
            // out of the total.
            ++checked_values;
        }
    }
    return checked(*p, pass(std::to_string(checked_values) + " values"));
}

/// Random values for every parameter.
std::vector<ParamChange> random_changes(const std::vector<clap_param_info_t>& infos,
                                        std::mt19937_64& rng) {
    std::vector<ParamChange> changes;
    for (const clap_param_info_t& info : infos)
        changes.push_back({info.id, random_value(info, rng)});
    return changes;
}

Outcome flush_equals_process(Suite& suite) {
    std::string error;
    auto by_flush = suite.instance(error);
    auto by_process = suite.instance(error);
    if (!by_flush || !by_process) return fail(error);
    const auto infos = param_infos(*by_flush);
    if (infos.empty()) return skip("no parameters");
    auto rng = suite.random(12);
    // Drawn once and queued on both instances, since two separate draws would give different
    // values and the comparison would mean nothing.
    const auto changes = random_changes(infos, rng);
    for (const ParamChange& c : changes) {
        by_flush->queue(c);
        by_process->queue(c);
    }
    // This instance is never activated, so its changes can only arrive through flush. The other
    // one receives the same changes in its first process call.
    by_flush->flush();
    if (!by_process->activate(48000.0, 1, 64) || !by_process->start_processing()) {
        return fail("activate failed");
    }
    // The input is 64 frames of silence. `out` is copied from `in` in the same declaration, so the
    // two must stay in this order.
    std::vector<std::vector<float>> in(main_channels(*by_process), std::vector<float>(64)),
        out = in;
    by_process->process(in, out, 64);
    for (const clap_param_info_t& info : infos) {
        const auto a = param_value(*by_flush, info.id);
        const auto b = param_value(*by_process, info.id);
        // Exact bits are required, so even 0.0 against -0.0 fails. A value that cannot be read
        // from either instance fails too.
        if (!a || !b || std::memcmp(&*a, &*b, sizeof(double)) != 0) {
            return fail(std::string(info.name) + ": flush and process give different values");
        }
    }
    return checked(*by_flush, checked(*by_process, pass()));
}

Outcome foreign_events(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    const auto infos = param_infos(*p);
    if (infos.empty()) return skip("no parameters");
    std::vector<double> before;
    // NAN stands for a value that cannot be read. It is compared by its bits below, since NAN ==
    // NAN is false and would report a change that never happened.
    for (const clap_param_info_t& info : infos)
        before.push_back(param_value(*p, info.id).value_or(NAN));
    auto rng = suite.random(13);
    for (const clap_param_info_t& info : infos) {
        ParamChange c{info.id, random_value(info, rng)};
        c.space_id = 0x4242;  // not the core event space
        p->queue(c);
        // The same change goes out a second time as modulation, still in the foreign space, so
        // both kinds of event are covered for each parameter.
        c.is_modulation = true;
        p->queue(c);
    }
    p->flush();
    for (std::size_t i = 0; i < infos.size(); ++i) {
        const double now = param_value(*p, infos[i].id).value_or(NAN);
        if (std::memcmp(&now, &before[i], sizeof now) != 0) {
            return fail(std::string(infos[i].name) + " changed by an event of another space");
        }
    }
    return checked(*p, pass());
}

/// Processes 4 s of noise at 48 kHz in 512-frame blocks with events every
/// `spacing` frames (0: one per block) from `next` for a random parameter.
Outcome automate(Suite& suite, std::uint64_t salt, std::uint32_t spacing, bool modulation,
                 bool range_ends) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    const auto infos = param_infos(*p);
    if (infos.empty()) return skip("no parameters");
    if (!p->activate(48000.0, 1, 512) || !p->start_processing()) return fail("activate failed");
    auto rng = suite.random(salt);
    std::uniform_int_distribution<std::size_t> pick(0, infos.size() - 1);
    std::uniform_real_distribution<double> offset(-1.0, 1.0);
    BlockChecker checker(*p, main_channels(*p), 512);
    // 375 blocks of 512 frames are 192000 frames, which is 4 seconds at 48 kHz.
    for (std::uint32_t block = 0; block < 375; ++block) {
        const std::uint32_t step = spacing == 0 ? 512 : spacing;
        // Keeps the spacing even across block borders by finding the first multiple of `step`
        // inside this block. With a step of 100, block 1 starts at frame 512, 512 % 100 is 12, so
        // the first event is at 88, which is frame 600 overall. With a step of 1000, block 2 would
        // start at 976, past its end, and gets no event.
        for (std::uint32_t t = (block * 512u) % step == 0 ? 0 : step - (block * 512u) % step;
             t < 512; t += step) {
            const clap_param_info_t& info = infos[pick(rng)];
            double v = random_value(info, rng);
            if (range_ends) v = rng() % 2 == 0 ? info.min_value : info.max_value;
            // Modulation is an offset and not a value: for a range of 0 to 10, a draw of -0.3
            // gives -3. The value in `v` is then not used, so `range_ends` has no effect together
            // with modulation.
            ParamChange c{info.id, modulation ? offset(rng) * (info.max_value - info.min_value) : v,
                          modulation, t};
            p->queue(c);
        }
        const std::string problem = checker.run(noise(main_channels(*p), 512, rng), 512);
        if (!problem.empty()) return fail("block " + std::to_string(block) + ": " + problem);
    }
    return checked(*p, pass());
}

Outcome defaults(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    const auto infos = param_infos(*p);
    if (infos.empty()) return skip("no parameters");
    for (const clap_param_info_t& info : infos) {
        const auto v = param_value(*p, info.id);
        if (!v) return fail(std::string(info.name) + ": get_value failed");
        // Runs on a fresh instance that has been given no events, so its value must match the
        // reported default to the last bit.
        if (std::memcmp(&*v, &info.default_value, sizeof(double)) != 0) {
            return fail(std::string(info.name) + ": get_value " + std::to_string(*v) +
                        " is not the reported default " + std::to_string(info.default_value));
        }
    }
    return checked(*p, pass());
}

}  // namespace

void add_param_tests(std::vector<Test>& tests) {
    tests.push_back(
        {"param-text-round-trip", "value to text to value gives the same text", text_round_trip});
    tests.push_back({"param-flush-equals-process",
                     "values set by params.flush equal values set by process events",
                     flush_equals_process});
    tests.push_back(
        {"param-foreign-event-space", "events of another space change nothing", foreign_events});
    tests.push_back({"param-automation-per-block", "random automation once per block",
                     [](Suite& s) { return automate(s, 14, 0, false, false); }});
    tests.push_back(
        {"param-automation-dense", "random automation every 10, 100, 1000 samples", [](Suite& s) {
             for (std::uint32_t spacing : {10u, 100u, 1000u}) {
                 // Adding the spacing gives each run its own random stream: 25, 115 and 1015.
                 Outcome o = automate(s, 15 + spacing, spacing, false, false);
                 // A skip or a warning ends the loop as well, so a plug-in without parameters is
                 // reported as skipped and not as passed.
                 if (o.kind != Outcome::Kind::Pass) return o;
             }
             return pass();
         }});
    tests.push_back({"param-automation-range-ends", "automation jumping between the range ends",
                     [](Suite& s) { return automate(s, 16, 100, false, true); }});
    tests.push_back({"param-modulation", "random modulation every 100 samples",
                     [](Suite& s) { return automate(s, 17, 100, true, false); }});
    tests.push_back(
        {"param-defaults", "get_value after creation is the reported default", defaults});
}

}  // namespace tarnwick::host::validate
