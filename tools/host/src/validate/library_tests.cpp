// The library and its descriptors: what a host's scanner meets first.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

#include "suite.h"

namespace tarnwick::host::validate {
namespace {

// Asks the library the questions a host's scanner asks before it plays anything: which factories,
// descriptors and plug-in ids it answers to. The tests share the library that the suite hands out,
// and where it cannot be had they fail with the suite's error text. Order matters for one of them:
// scan_time measures the first load, so it is registered ahead of the others, which would
// otherwise load the library before the clock starts.
Outcome unknown_factory(Suite& suite) {
    std::string error;
    const PluginLibrary* lib = suite.library(error);
    if (lib == nullptr) return fail(error);
    if (lib->entry().get_factory("com.example.no-such-factory") != nullptr) {
        return fail("get_factory answered an unknown factory id");
    }
    return pass();
}

Outcome near_miss_ids(Suite& suite) {
    std::string error;
    const PluginLibrary* lib = suite.library(error);
    if (lib == nullptr) return fail(error);
    const clap_plugin_descriptor_t* d = lib->factory()->get_plugin_descriptor(lib->factory(), 0);
    if (d == nullptr || d->id == nullptr) return fail("no descriptor at index 0");
    const std::string id = d->id;
    // Each wrong id is close to the real one, to catch a comparison that stops early or looks only
    // at a prefix. For "com.example.gain" they are "com.example.gainx", the same id with a
    // trailing space, and "com.example.gai"; the last one is unrelated.
    for (const std::string& wrong :
         {id + "x", id + " ", id.substr(0, id.size() - 1), std::string("no.such.plugin")}) {
        // A refusal is the right answer here, so its error text is thrown away.
        std::string ignored;
        if (HostedPlugin::create(*lib, wrong, ignored) != nullptr) {
            return fail("create_plugin accepted the id \"" + wrong + "\"");
        }
    }
    return pass();
}

Outcome scan_time(Suite& suite) {
    // The first load of the library (every symbol resolved at once) and a
    // read of every descriptor, as a host's scanner does.
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const PluginLibrary* lib = suite.library(error);
    if (lib == nullptr) return fail(error);
    const clap_plugin_factory_t* f = lib->factory();
    const std::uint32_t count = f->get_plugin_count(f);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (f->get_plugin_descriptor(f, i) == nullptr) return fail("a null descriptor");
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    char reason[80];
    std::snprintf(reason, sizeof reason, "load and scan took %.1f ms", ms);
    // Slowness depends on the machine, so it only warns: 100.0 ms still passes and 130 ms gives a
    // warning. The measured time is reported either way.
    return ms > 100.0 ? warn(std::string(reason) + " (more than 100 ms)") : pass(reason);
}

bool same_text(const char* a, const char* b) {
    // strcmp must not be given a null pointer. Two nulls count as equal, while a null and an empty
    // string differ.
    if (a == nullptr || b == nullptr) return a == b;
    return std::strcmp(a, b) == 0;
}

Outcome descriptor(Suite& suite) {
    std::string error;
    const PluginLibrary* lib = suite.library(error);
    if (lib == nullptr) return fail(error);
    const clap_plugin_descriptor_t* d = lib->factory()->get_plugin_descriptor(lib->factory(), 0);
    auto p = suite.instance(error);
    if (!p) return fail(error);
    // Factory and instance may hold separate copies of the descriptor, so the texts are compared
    // and not the pointers.
    const clap_plugin_descriptor_t* mine = p->plugin()->desc;
    if (mine == nullptr) return fail("the instance has no descriptor");
    if (!same_text(d->id, mine->id) || !same_text(d->name, mine->name) ||
        !same_text(d->vendor, mine->vendor) || !same_text(d->version, mine->version)) {
        return fail("the instance's descriptor differs from the factory's");
    }
    if (d->features == nullptr || d->features[0] == nullptr) return fail("no features");
    static const char* const main_categories[] = {"instrument", "audio-effect", "note-effect",
                                                  "note-detector", "analyzer"};
    bool has_main = false;
    std::set<std::string> seen;
    // The feature list ends with a null pointer. {"audio-effect", "stereo"} passes, {"stereo"}
    // fails for want of a main category, and a second "stereo" fails at the insert, which reports
    // that the text was already there.
    for (const char* const* f = d->features; *f != nullptr; ++f) {
        if (!seen.insert(*f).second) return fail(std::string("duplicate feature ") + *f);
        for (const char* c : main_categories)
            has_main |= std::strcmp(*f, c) == 0;
    }
    if (!has_main)
        return fail("no main category (instrument, audio-effect, ...) among the features");
    return checked(*p, pass());
}

}  // namespace

void add_library_tests(std::vector<Test>& tests) {
    // First: it times the library's first load.
    tests.push_back(
        {"library-scan-time", "library load (RTLD_NOW) and descriptor scan time", scan_time});
    tests.push_back(
        {"library-unknown-factory", "an unknown factory id gives null", unknown_factory});
    tests.push_back({"library-near-miss-ids",
                     "plug-in ids with extra, missing or other characters give null",
                     near_miss_ids});
    tests.push_back({"descriptor-consistency",
                     "factory and instance descriptors agree; a main category, no duplicates",
                     descriptor});
}

}  // namespace tarnwick::host::validate
