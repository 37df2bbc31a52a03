#pragma once

// The validator's pieces: a test's outcome, the suite's shared context and
// the helpers the test groups use to drive a plug-in.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "clap_loader.h"

namespace tarnwick::host::validate {

struct Outcome {
    enum class Kind { Pass, Fail, Warn, Skip };
    Kind kind = Kind::Pass;
    std::string reason;
};

inline Outcome pass(std::string reason = {}) {
    return {Outcome::Kind::Pass, std::move(reason)};
}
inline Outcome fail(std::string reason) {
    return {Outcome::Kind::Fail, std::move(reason)};
}
inline Outcome warn(std::string reason) {
    return {Outcome::Kind::Warn, std::move(reason)};
}
inline Outcome skip(std::string reason) {
    return {Outcome::Kind::Skip, std::move(reason)};
}

class Suite;

struct Test {
    const char* name;
    const char* description;
    std::function<Outcome(Suite&)> run;
};

/// What every test shares: the library, the seed, fresh instances.
class Suite {
  public:
    Suite(const std::string& path, std::uint64_t seed) : path_(path), seed_(seed) {}

    const std::string& path() const { return path_; }
    /// The library, loaded on first use (null with `error` when it cannot load).
    const PluginLibrary* library(std::string& error);
    /// A fresh instance of the factory's first plug-in.
    std::unique_ptr<HostedPlugin> instance(std::string& error, bool timer_support = true);
    /// A random stream seeded from the suite's seed and `salt`.
    std::mt19937_64 random(std::uint64_t salt) const {
        return std::mt19937_64(seed_ * 7919 + salt);
    }

  private:
    std::string path_;
    std::uint64_t seed_;
    std::unique_ptr<PluginLibrary> library_;
};

/// Fails with the first thread-rule or call-order violation the host saw.
Outcome checked(const HostedPlugin& p, Outcome outcome);

// ---- parameters --------------------------------------------------------------------------
/// The parameters a host may set (read-only ones, such as meters, are left out).
std::vector<clap_param_info_t> param_infos(const HostedPlugin& p);
std::optional<double> param_value(const HostedPlugin& p, clap_id id);
/// A random normalized value for a parameter (a stepped one lands on a step).
double random_value(const clap_param_info_t& info, std::mt19937_64& rng);

// ---- audio -------------------------------------------------------------------------------
/// The main input port's channel count (2 when the plug-in reports none).
std::uint32_t main_channels(const HostedPlugin& p);

/// Runs blocks through a plug-in and checks each one: every output sample
/// finite and not subnormal, nothing written past the block, and the input
/// untouched when processing out of place.
class BlockChecker {
  public:
    BlockChecker(HostedPlugin& p, std::uint32_t channels, std::uint32_t max_frames);
    /// Processes `input` (one vector per channel, at least `frames` long);
    /// an empty text means the block passed.
    std::string run(const std::vector<std::vector<float>>& input, std::uint32_t frames,
                    bool in_place = false);
    const std::vector<std::vector<float>>& output() const { return out_; }

  private:
    HostedPlugin& p_;
    std::uint32_t channels_;
    std::vector<std::vector<float>> in_, out_;
};

/// `channels` vectors of `frames` samples of uniform noise in -1..1.
std::vector<std::vector<float>> noise(std::uint32_t channels, std::uint32_t frames,
                                      std::mt19937_64& rng, float level = 1.0f);

// ---- the groups ----------------------------------------------------------------------------
void add_library_tests(std::vector<Test>& tests);
void add_process_tests(std::vector<Test>& tests);
void add_param_tests(std::vector<Test>& tests);
void add_state_tests(std::vector<Test>& tests);
void add_robustness_tests(std::vector<Test>& tests);
void add_gui_tests(std::vector<Test>& tests);

}  // namespace tarnwick::host::validate
