// Saved state: refusals, random bytes, exact round trips, rescans and
// documents built to exhaust a parser.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>

#include "suite.h"

namespace tarnwick::host::validate {
namespace {

Outcome empty_stream(Suite& suite) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    if (p->extension<clap_plugin_state_t>(CLAP_EXT_STATE) == nullptr)
        return skip("no state extension");
    if (p->load_state({})) return fail("an empty stream was accepted");
    return checked(*p, pass());
}

Outcome random_bytes(Suite& suite) {
    std::string error;
    auto rng = suite.random(21);
    for (int round = 0; round < 3; ++round) {
        auto p = suite.instance(error);
        if (!p) return fail(error);
        if (p->extension<clap_plugin_state_t>(CLAP_EXT_STATE) == nullptr)
            return skip("no state extension");
        std::vector<std::uint8_t> blob(1 << 20);
        for (auto& b : blob)
            b = static_cast<std::uint8_t>(rng());
        (void)p->load_state(blob);  // refused or not, it must survive
        const Outcome o = checked(*p, pass());
        if (o.kind == Outcome::Kind::Fail) return o;
    }
    return pass("3 streams of 1 MiB");
}

Outcome round_trip(Suite& suite, std::uint64_t chunk) {
    std::string error;
    auto source = suite.instance(error);
    if (!source) return fail(error);
    if (source->extension<clap_plugin_state_t>(CLAP_EXT_STATE) == nullptr)
        return skip("no state extension");
    const auto infos = param_infos(*source);
    auto rng = suite.random(22 + chunk);
    for (const clap_param_info_t& info : infos)
        source->queue({info.id, random_value(info, rng)});
    source->flush();
    const auto blob = source->save_state(chunk);
    if (!blob) return fail("save failed");
    auto copy = suite.instance(error);
    if (!copy) return fail(error);
    if (!copy->load_state(*blob, chunk)) return fail("its own state was refused");
    for (const clap_param_info_t& info : infos) {
        const auto a = param_value(*source, info.id), b = param_value(*copy, info.id);
        if (!a || !b || std::memcmp(&*a, &*b, sizeof(double)) != 0) {
            char reason[512];
            std::snprintf(reason, sizeof reason, "%s: %.17g before the save, %.17g after the load",
                          info.name, a.value_or(NAN), b.value_or(NAN));
            return fail(reason);
        }
    }
    if (copy->save_state(chunk) != blob) return fail("saving the loaded state gives other bytes");
    if (!infos.empty() && copy->rescans == 0)
        return fail("a load that changed values asked for no rescan");
    return checked(*source, checked(*copy, pass()));
}

/// Loads `document` (length-prefixed) on a thread with a 512 KiB stack, as
/// a host's worker might; the seconds it took, or a failure.
struct Load {
    bool loaded = false;
    double seconds = 0.0;
};
Load load_on_small_stack(HostedPlugin& p, const std::string& document) {
    const auto blob = length_prefixed(document);
    Load load;
    run_on_small_stack(512 * 1024, [&] {
        MainThreadRole role;  // the worker does the main thread's job here
        const auto start = std::chrono::steady_clock::now();
        load.loaded = p.load_state(blob);
        load.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    return load;
}

/// A damaged document of `size` pieces (`make` builds it) must load or be
/// refused without a crash, and its cost must grow in proportion to its size:
/// four times the pieces may take at most twelve times as long (a cost that
/// grows with the square takes sixteen). The ratio does not depend on the
/// machine's speed or load; the absolute time is only reported.
Outcome grows_linearly(Suite& suite, const std::function<std::string(int)>& make, int size,
                       const char* what) {
    std::string error;
    auto p = suite.instance(error);
    if (!p) return fail(error);
    if (p->extension<clap_plugin_state_t>(CLAP_EXT_STATE) == nullptr)
        return skip("no state extension");
    const std::string small_document = make(size / 4);
    const std::string large_document = make(size);
    // The quickest of three loads of each, to see through a busy machine.
    double small = 1e9, large = 1e9;
    bool loaded = false;
    for (int run = 0; run < 3; ++run) {
        small = std::min(small, load_on_small_stack(*p, small_document).seconds);
        const Load l = load_on_small_stack(*p, large_document);
        large = std::min(large, l.seconds);
        loaded = l.loaded;
    }
    char reason[160];
    std::snprintf(reason, sizeof reason, "%s %s in %.0f ms, a quarter of it in %.0f ms", what,
                  loaded ? "loaded" : "refused", large * 1000.0, small * 1000.0);
    // Below 20 ms the clock's resolution and the machine's noise dominate.
    if (large > 0.02 && large > 12.0 * small)
        return fail(std::string(reason) + ": the cost grows faster than the size");
    return checked(
        *p, large > 1.0 ? warn(std::string(reason) + " (more than a second)") : pass(reason));
}

Outcome deep_nesting(Suite& suite) {
    const auto make = [](int depth) {
        std::string document = R"({"params":{"x":)";
        document.append(static_cast<std::size_t>(depth), '[');
        return document;
    };
    return grows_linearly(suite, make, 1000000, "1 000 000 nested arrays");
}

Outcome many_keys(Suite& suite) {
    const auto make = [](int keys) {
        std::string document = R"({"params":{)";
        for (int i = 0; i < keys; ++i)
            document += "\"unknown" + std::to_string(i) + R"(":{"f32":1.0},)";
        document += R"("last":{"f32":1.0}},"fields":{}})";
        return document;
    };
    return grows_linearly(suite, make, 200000, "200 000 unknown keys");
}

}  // namespace

void add_state_tests(std::vector<Test>& tests) {
    tests.push_back({"state-empty", "an empty stream is refused", empty_stream});
    tests.push_back(
        {"state-random-bytes", "3 streams of 1 MiB of random bytes never crash", random_bytes});
    tests.push_back({"state-round-trip", "random values survive save and load bit for bit",
                     [](Suite& s) { return round_trip(s, UINT64_MAX); }});
    tests.push_back({"state-round-trip-17", "the same with streams of 17 bytes a call",
                     [](Suite& s) { return round_trip(s, 17); }});
    tests.push_back({"state-round-trip-1", "the same with streams of 1 byte a call",
                     [](Suite& s) { return round_trip(s, 1); }});
    tests.push_back({"state-deep-nesting",
                     "a document nested 1 000 000 deep, on a 512 KiB stack, in linear time",
                     deep_nesting});
    tests.push_back({"state-many-keys",
                     "a document with 200 000 unknown keys, in time that grows linearly",
                     many_keys});
}

}  // namespace tarnwick::host::validate
