#include "suite.h"

#include <cmath>
#include <cstring>

namespace tarnwick::host::validate {

const PluginLibrary* Suite::library(std::string& error) {
    if (!library_) library_ = PluginLibrary::open(path_, error);
    return library_.get();
}

std::unique_ptr<HostedPlugin> Suite::instance(std::string& error, bool timer_support) {
    const PluginLibrary* lib = library(error);
    if (lib == nullptr) return nullptr;
    return HostedPlugin::create(*lib, "", error, timer_support);
}

Outcome checked(const HostedPlugin& p, Outcome outcome) {
    if (!p.violations.empty() && outcome.kind != Outcome::Kind::Fail) {
        return fail("the plug-in broke a host rule: " + p.violations.front());
    }
    return outcome;
}

std::vector<clap_param_info_t> param_infos(const HostedPlugin& p) {
    std::vector<clap_param_info_t> infos;
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr) return infos;
    const std::uint32_t count = params->count(p.plugin());
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        if (params->get_info(p.plugin(), i, &info) && (info.flags & CLAP_PARAM_IS_READONLY) == 0) {
            infos.push_back(info);
        }
    }
    return infos;
}

std::optional<double> param_value(const HostedPlugin& p, clap_id id) {
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    double value = 0.0;
    if (params == nullptr || !params->get_value(p.plugin(), id, &value)) return std::nullopt;
    return value;
}

double random_value(const clap_param_info_t& info, std::mt19937_64& rng) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double range = info.max_value - info.min_value;
    if ((info.flags & CLAP_PARAM_IS_STEPPED) != 0) {
        const auto steps = static_cast<long long>(std::llround(range));
        std::uniform_int_distribution<long long> step(0, steps);
        return info.min_value + static_cast<double>(step(rng));
    }
    return info.min_value + unit(rng) * range;
}

std::uint32_t main_channels(const HostedPlugin& p) {
    const auto* ports = p.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    clap_audio_port_info_t info{};
    if (ports == nullptr || ports->count(p.plugin(), true) == 0 ||
        !ports->get(p.plugin(), 0, true, &info) || info.channel_count == 0) {
        return 2;
    }
    return info.channel_count;
}

namespace {

/// Written past the end of each block; a plug-in that writes there changes it.
constexpr std::uint32_t GUARD_FRAMES = 64;
constexpr std::uint32_t GUARD_BITS = 0x7fc0beef;  // a quiet NaN no plug-in writes by chance

float guard_value() {
    float f;
    std::memcpy(&f, &GUARD_BITS, sizeof f);
    return f;
}

bool is_guard(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits == GUARD_BITS;
}

}  // namespace

BlockChecker::BlockChecker(HostedPlugin& p, std::uint32_t channels, std::uint32_t max_frames)
    : p_(p),
      channels_(channels),
      in_(channels, std::vector<float>(max_frames + GUARD_FRAMES)),
      out_(channels, std::vector<float>(max_frames + GUARD_FRAMES)) {}

std::string BlockChecker::run(const std::vector<std::vector<float>>& input, std::uint32_t frames,
                              bool in_place) {
    for (std::uint32_t c = 0; c < channels_; ++c) {
        const std::vector<float>& src = input[c < input.size() ? c : input.size() - 1];
        std::copy(src.begin(), src.begin() + frames, in_[c].begin());
        std::fill(in_[c].begin() + frames, in_[c].end(), guard_value());
        std::fill(out_[c].begin(), out_[c].end(), guard_value());
    }
    const std::vector<std::vector<float>> before = in_;
    const clap_process_status status = p_.process(in_, out_, frames, in_place);
    if (status == CLAP_PROCESS_ERROR) return "process returned CLAP_PROCESS_ERROR";
    for (std::uint32_t c = 0; c < channels_; ++c) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float v = out_[c][i];
            if (!std::isfinite(v)) {
                return "non-finite output at channel " + std::to_string(c) + " frame " +
                       std::to_string(i);
            }
            if (std::fpclassify(v) == FP_SUBNORMAL) {
                return "subnormal output at channel " + std::to_string(c) + " frame " +
                       std::to_string(i);
            }
        }
        const std::vector<float>& written = in_place ? in_[c] : out_[c];
        for (std::size_t i = frames; i < written.size(); ++i) {
            if (!is_guard(written[i])) {
                return "wrote past the block's end (channel " + std::to_string(c) + ", " +
                       std::to_string(i - frames) + " frames after it)";
            }
        }
        if (!in_place &&
            std::memcmp(in_[c].data(), before[c].data(), in_[c].size() * sizeof(float)) != 0) {
            return "changed the input buffer of channel " + std::to_string(c) +
                   " while processing out of place";
        }
    }
    return {};
}

std::vector<std::vector<float>> noise(std::uint32_t channels, std::uint32_t frames,
                                      std::mt19937_64& rng, float level) {
    std::uniform_real_distribution<float> dist(-level, level);
    std::vector<std::vector<float>> out(channels, std::vector<float>(frames));
    for (auto& channel : out) {
        for (float& v : channel)
            v = dist(rng);
    }
    return out;
}

}  // namespace tarnwick::host::validate
