#pragma once

// ostrel-host validate: a conformance suite for any CLAP audio effect.

#include <cstdint>
#include <string>

namespace tarnwick::host {

struct ValidateOptions {
    std::string only;        ///< run only the test of this name
    std::uint64_t seed = 1;  ///< seed of every random stream
    bool list = false;       ///< list the tests instead of running them
};

/// Runs the suite on the plug-in library at `path`; 0 when nothing failed.
int run_validate(const std::string& path, const ValidateOptions& options);

}  // namespace tarnwick::host
