#pragma once

// A progress bar for long work on a terminal.

#include <chrono>
#include <cstdint>

namespace tarnwick::host {

/// A progress bar with the time left, on a terminal only, and only for work
/// that runs longer than about a second; at most ten updates a second.
class Progress {
  public:
    explicit Progress(const char* what);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    /// Shows `done` of `total`.
    void update(std::uint64_t done, std::uint64_t total);

  private:
    using Clock = std::chrono::steady_clock;
    const char* what_;
    bool tty_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_{};
};

}  // namespace tarnwick::host
