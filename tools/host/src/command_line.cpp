#include "command_line.h"

#include <fstream>
#include <iostream>
#include <iterator>

namespace tarnwick::host {

int usage() {
    std::cerr << "usage:\n"
                 "  ostrel-host info PLUGIN.clap|PLUGIN.vst3\n"
                 "  ostrel-host render PLUGIN.clap|PLUGIN.vst3 IN.wav OUT.wav [--set "
                 "NAME=VALUE]... [--config "
                 "mono|stereo]\n"
                 "         [--block N] [--state-in FILE] [--state-out FILE] [--bits 16|24]\n"
                 "         [--no-latency-compensation] [--preset NAME] [--preset-dir DIR]\n"
                 "  ostrel-host presets PLUGIN.clap|PLUGIN.vst3 [--preset-dir DIR]  (as hosts find "
                 "them)\n"
                 "  ostrel-host bench PLUGIN.clap|PLUGIN.vst3 [--rate R] [--block N] [--seconds S] "
                 "[--set "
                 "NAME=VALUE]...\n"
                 "  ostrel-host peaks FILE.wav...                        (sample and true peak)\n"
                 "  ostrel-host validate PLUGIN.clap [--only NAME] [--seed N] [--list]\n"
                 "      [--time-limit S] [--in-process]  (each test in a child process, S s each,\n"
                 "      120 by default; --in-process runs them in this one)\n"
                 "  ostrel-host soak PLUGIN.clap [--seconds S]            (Linux, needs X)\n"
                 "  ostrel-host gui PLUGIN.clap|PLUGIN.vst3 [--scale F] [--rescale F] "
                 "[--screenshot FILE.png] "
                 "[--frames N] [--drag X,Y,DY] [--right-click X,Y] [--no-host-menu] "
                 "[--play | --play-file IN.wav | --stopped] [--cost] [--set NAME=VALUE]...\n"
                 "    (the same on Linux and Windows: --rescale sends a scale factor to the open\n"
                 "     editor; --stopped processes silence, as a stopped transport; --cost prints\n"
                 "     the CPU the editor took, and on Linux the frames it drew and their cost;\n"
                 "     the host offers its context menu (CLAP clap.context-menu, VST3\n"
                 "     IComponentHandler3) and prints each the plug-in asks for, unless\n"
                 "     --no-host-menu)\n";
    return 2;
}

int fail(const std::string& message) {
    std::cerr << "ostrel-host: " << message << "\n";
    return 1;
}

namespace {

/// The option's switch in `o`, or null when `name` is not a switch.
bool* flag_of(Options& o, const std::string& name) {
    static constexpr std::pair<const char*, bool Options::*> FLAGS[] = {
        {"--no-latency-compensation", &Options::no_latency_compensation},
        {"--play", &Options::play},
        {"--stopped", &Options::stopped},
        {"--cost", &Options::cost},
        {"--in-process", &Options::in_process},
        {"--list", &Options::list},
        {"--no-host-menu", &Options::no_host_menu},
    };
    for (const auto& [text, member] : FLAGS) {
        if (name == text) return &(o.*member);
    }
    return nullptr;
}

}  // namespace

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    static const char* with_value[] = {
        "--config",    "--block",   "--state-in",   "--state-out",  "--bits",
        "--rate",      "--seconds", "--scale",      "--screenshot", "--frames",
        "--play-file", "--only",    "--seed",       "--drag",       "--time-limit",
        "--rescale",   "--preset",  "--preset-dir", "--right-click"};
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--set") {
            if (i + 1 >= argc) return fail_with(error, "--set needs NAME=VALUE");
            o.sets.push_back(argv[++i]);
        } else if (bool* flag = flag_of(o, a)) {
            *flag = true;
        } else if (a.rfind("--", 0) == 0) {
            bool known = false;
            for (const char* k : with_value)
                known |= a == k;
            if (!known) return fail_with(error, "unknown option " + a);
            if (i + 1 >= argc) return fail_with(error, a + " needs a value");
            o.values[a] = argv[++i];
        } else {
            o.positional.push_back(a);
        }
    }
    return true;
}

bool parse_count(const std::string& text, long min, long max, long& out) {
    try {
        std::size_t used = 0;
        out = std::stol(text, &used);
        return used == text.size() && out >= min && out <= max;
    } catch (...) {
        return false;
    }
}

bool split_sets(const std::vector<std::string>& sets,
                std::vector<std::pair<std::string, std::string>>& values, std::string& error) {
    for (const std::string& s : sets) {
        const auto eq = s.find('=');
        if (eq == std::string::npos) return fail_with(error, "--set needs NAME=VALUE, got " + s);
        values.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace tarnwick::host
