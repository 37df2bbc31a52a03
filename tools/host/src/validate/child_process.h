#pragma once

// Runs this program again as a child process with other arguments, collects
// what it prints, and says how it ended: exited, killed by a signal (a
// crash), or stopped after a time limit.

#include <chrono>
#include <string>
#include <vector>

namespace tarnwick::host::validate {

struct ChildEnd {
    enum class Kind { Exited, Crashed, TimedOut, NotStarted };
    Kind kind = Kind::NotStarted;
    int code = 0;        ///< the exit status, or the signal (the exception code on Windows)
    std::string output;  ///< what the child wrote to its standard output
    std::string what;    ///< the crash's name, or why it did not start
};

/// Runs this executable with `arguments`; kills it after `limit`.
ChildEnd run_this_program(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds limit);

}  // namespace tarnwick::host::validate
