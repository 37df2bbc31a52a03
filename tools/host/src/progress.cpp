#include "progress.h"

#include <cmath>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace tarnwick::host {

Progress::Progress(const char* what) : what_(what), tty_(isatty(STDERR_FILENO) != 0) {}

Progress::~Progress() {
    if (shown_) std::fprintf(stderr, "\n");
}

void Progress::update(std::uint64_t done, std::uint64_t total) {
    if (!tty_ || total == 0) return;
    const auto now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    if (elapsed < 1.0 || (shown_ && now - last_ < std::chrono::milliseconds(100) && done < total))
        return;
    last_ = now;
    shown_ = true;
    const double fraction = static_cast<double>(done) / static_cast<double>(total);
    const int width = 30;
    const auto filled = static_cast<int>(fraction * width);
    const double left = fraction > 0.0 ? elapsed * (1.0 - fraction) / fraction : 0.0;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%  %.0f s left ", what_,
                 std::string(static_cast<std::size_t>(filled), '#').c_str(),
                 std::string(static_cast<std::size_t>(width - filled), ' ').c_str(),
                 static_cast<int>(100.0 * fraction), std::ceil(left));
}

}  // namespace tarnwick::host
