#include "validate.h"

#include <cstdio>
#include <exception>

#include "suite.h"

namespace tarnwick::host {

using validate::Outcome;

namespace {

const char* label(Outcome::Kind kind) {
    switch (kind) {
        case Outcome::Kind::Pass:
            return "PASS";
        case Outcome::Kind::Fail:
            return "FAIL";
        case Outcome::Kind::Warn:
            return "WARN";
        case Outcome::Kind::Skip:
            return "SKIP";
    }
    return "?";
}

std::vector<validate::Test> all_tests() {
    std::vector<validate::Test> tests;
    validate::add_library_tests(tests);
    validate::add_process_tests(tests);
    validate::add_param_tests(tests);
    validate::add_state_tests(tests);
    validate::add_robustness_tests(tests);
    validate::add_gui_tests(tests);
    return tests;
}

}  // namespace

int run_validate(const std::string& path, const ValidateOptions& options) {
    const std::vector<validate::Test> tests = all_tests();
    if (options.list) {
        for (const validate::Test& t : tests)
            std::printf("%-32s %s\n", t.name, t.description);
        return 0;
    }
    validate::Suite suite(path, options.seed);
    int counts[4] = {};
    bool ran = false;
    for (const validate::Test& t : tests) {
        if (!options.only.empty() && options.only != t.name) continue;
        ran = true;
        Outcome outcome;
        try {
            outcome = t.run(suite);
        } catch (const std::exception& e) {
            outcome = validate::fail(std::string("the test stopped: ") + e.what());
        }
        ++counts[static_cast<int>(outcome.kind)];
        std::printf("%s %-32s %s\n", label(outcome.kind), t.name, outcome.reason.c_str());
        std::fflush(stdout);
    }
    if (!ran) {
        std::fprintf(stderr, "ostrel-host: no test is called %s (see --list)\n",
                     options.only.c_str());
        return 2;
    }
    const int passed = counts[0] + counts[2];  // a warning passes, with a remark
    std::printf("%d warnings\n", counts[2]);
    std::printf("validate: %d passed, %d failed, %d skipped\n", passed, counts[1], counts[3]);
    return counts[1] > 0 ? 1 : 0;
}

}  // namespace tarnwick::host
