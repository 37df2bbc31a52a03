// Saved state, whatever its format: refusals, random bytes, exact round
// trips and rescans.

#include <cstdio>
#include <cstring>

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
}

}  // namespace tarnwick::host::validate
