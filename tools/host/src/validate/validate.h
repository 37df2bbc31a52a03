#pragma once

// ostrel-host validate: a conformance suite for any CLAP audio effect.

#include <chrono>
#include <cstdint>
#include <string>

namespace tarnwick::host {

struct ValidateOptions {
    std::string only;        ///< run only the test of this name
    std::uint64_t seed = 1;  ///< seed of every random stream
    bool list = false;       ///< list the tests instead of running them
    /// Run the tests in this process. Otherwise each runs in a child process
    /// of its own, so a crash or a hang is that test's failure.
    bool in_process = false;
    /// How long one test may take in its child process.
    std::chrono::seconds time_limit{120};
};

/// Runs the suite on the plug-in library at `path`; 0 when nothing failed.
int run_validate(const std::string& path, const ValidateOptions& options);

}  // namespace tarnwick::host
