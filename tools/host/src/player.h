#pragma once

// Music for an open editor: one block per tick of the given stereo material
// (looped), of a generated sub with bursts, or of silence (a stopped
// transport), through the plug-in.

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace tarnwick::host {

/// One block of program material (a loud sub under a busy top) per tick.
class Player {
  public:
    using Process = std::function<void(std::vector<std::vector<float>>&,
                                       std::vector<std::vector<float>>&, std::uint32_t)>;
    Player(Process process, const std::vector<std::vector<float>>& music, bool silent)
        : process_(std::move(process)), music_(music), silent_(silent) {}
    void block() {
        constexpr std::uint32_t frames = 720;  // 15 ms at 48 kHz
        std::vector<std::vector<float>> in(2, std::vector<float>(frames)), out = in;
        if (silent_) {
            process_(in, out, frames);
            return;
        }
        if (!music_.empty() && !music_[0].empty()) {
            for (std::uint32_t i = 0; i < frames; ++i, ++n_) {
                const std::size_t at = n_ % music_[0].size();
                in[0][i] = music_[0][at];
                in[1][i] = music_[music_.size() > 1 ? 1 : 0][at];
            }
            process_(in, out, frames);
            return;
        }
        for (std::uint32_t i = 0; i < frames; ++i, ++n_) {
            const double t = static_cast<double>(n_) / 48000.0;
            const double burst = std::exp(-20.0 * std::fmod(t, 0.25));
            const double v = 0.8 * std::sin(2.0 * std::numbers::pi * 50.0 * t) +
                             0.9 * burst * std::sin(2.0 * std::numbers::pi * 1800.0 * t);
            in[0][i] = in[1][i] = static_cast<float>(v);
        }
        process_(in, out, frames);
    }

  private:
    Process process_;
    const std::vector<std::vector<float>>& music_;
    bool silent_;
    std::uint64_t n_ = 0;
};

}  // namespace tarnwick::host
