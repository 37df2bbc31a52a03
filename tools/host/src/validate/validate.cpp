#include "validate.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdio>
#include <exception>
#include <optional>

#include "child_process.h"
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

Outcome run_here(const validate::Test& t, validate::Suite& suite) {
    try {
        return t.run(suite);
    } catch (const std::exception& e) {
        return validate::fail(std::string("the test stopped: ") + e.what());
    }
}

/// The outcome a child printed for `name` ("KIND name reason"), if any.
std::optional<Outcome> printed_outcome(const std::string& output, const std::string& name) {
    for (Outcome::Kind kind :
         {Outcome::Kind::Pass, Outcome::Kind::Fail, Outcome::Kind::Warn, Outcome::Kind::Skip}) {
        const std::string head = std::string(label(kind)) + " " + name;
        for (std::size_t at = output.find(head); at != std::string::npos;
             at = output.find(head, at + 1)) {
            if (at != 0 && output[at - 1] != '\n') continue;
            const std::size_t end = output.find('\n', at);
            std::string reason = output.substr(at + head.size(), end - at - head.size());
            reason.erase(0, reason.find_first_not_of(' '));
            return Outcome{kind, reason};
        }
    }
    return std::nullopt;
}

/// Runs one test in a child process: a crash or a hang fails it, and the
/// suite goes on.
Outcome run_isolated(const std::string& path, const validate::Test& t,
                     const ValidateOptions& options) {
    const validate::ChildEnd end =
        validate::run_this_program({"validate", path, "--only", t.name, "--seed",
                                    std::to_string(options.seed), "--in-process"},
                                   options.time_limit);
    switch (end.kind) {
        case validate::ChildEnd::Kind::NotStarted:
            return validate::fail("could not run the test: " + end.what);
        case validate::ChildEnd::Kind::Crashed:
            return validate::fail("the plug-in crashed the host: " + end.what);
        case validate::ChildEnd::Kind::TimedOut:
            return validate::fail("the test did not finish within " +
                                  std::to_string(options.time_limit.count()) + " s");
        case validate::ChildEnd::Kind::Exited:
            break;
    }
    if (auto outcome = printed_outcome(end.output, t.name)) return *outcome;
    return validate::fail("the test ended without a result (exit status " +
                          std::to_string(end.code) + ")");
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
#ifdef _WIN32
    // A crash ends this process at once with the exception's code as its
    // status, with no dialog or debugger waiting for someone to click (a
    // parent validator reports it).
    if (options.in_process) {
        SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
        SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* e) -> LONG {
            TerminateProcess(GetCurrentProcess(), e->ExceptionRecord->ExceptionCode);
            return EXCEPTION_EXECUTE_HANDLER;
        });
    }
#endif
    int counts[4] = {};
    bool ran = false;
    for (const validate::Test& t : tests) {
        if (!options.only.empty() && options.only != t.name) continue;
        ran = true;
        const Outcome outcome =
            options.in_process ? run_here(t, suite) : run_isolated(path, t, options);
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
