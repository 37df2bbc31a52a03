#pragma once

// The host tool's command line: options as parsed, and the helpers every
// command uses to read them and to prepare a plug-in.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "clap_loader.h"
#include "error_text.h"

namespace tarnwick::host {

/// What follows the command: positional arguments, --set values, options.
struct Options {
    std::vector<std::string> positional;
    std::vector<std::string> sets;
    std::map<std::string, std::string> values;
    bool no_latency_compensation = false;
    bool play = false;
    bool stopped = false;
    bool cost = false;
    bool in_process = false;
    bool list = false;
    bool no_host_menu = false;
};

/// Reads argv[2...] into `o`; false with `error` on an unknown or incomplete option.
bool parse_options(int argc, char** argv, Options& o, std::string& error);
/// A whole number from `min` to `max`, the whole text.
bool parse_count(const std::string& text, long min, long max, long& out);
/// Prints the usage and gives the status for a wrong command line.
int usage();
/// Prints "ostrel-host: message" and gives status 1.
int fail(const std::string& message);

/// The --set NAME=VALUE pairs; false with `error` on one without "=".
bool split_sets(const std::vector<std::string>& sets,
                std::vector<std::pair<std::string, std::string>>& values, std::string& error);

/// Applies --set NAME=VALUE through the plug-in's own text entry.
template <class Plugin>
bool apply_sets(Plugin& p, const std::vector<std::string>& sets, std::string& error) {
    std::vector<std::pair<std::string, std::string>> values;
    if (!split_sets(sets, values, error)) return false;
    for (const auto& [name, text] : values) {
        if (!p.set_text(name, text, error)) return false;
    }
    return true;
}

/// A whole file's bytes.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path);

}  // namespace tarnwick::host
