#include "plugin_params.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "number_text.h"

namespace ostrel {
namespace {

double clamp01(double n) {
    if (!(n >= 0.0)) return 0.0;  // NaN lands on 0 as well
    return n > 1.0 ? 1.0 : n;
}

std::string_view trim(std::string_view text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

/// "on" or "true" in any letter case.
bool reads_as_on(std::string_view text) {
    std::string lower(trim(text));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "on" || lower == "true";
}

}  // namespace

double to_normalized(const ParamInfo& info, float plain) {
    const auto lo = static_cast<double>(info.min);
    const auto hi = static_cast<double>(info.max);
    const double x = std::clamp(static_cast<double>(plain), lo, hi);
    const double linear = (x - lo) / (hi - lo);
    return info.skew == 1.0f ? linear : std::pow(linear, static_cast<double>(info.skew));
}

float from_normalized(const ParamInfo& info, double normalized) {
    const auto lo = static_cast<double>(info.min);
    const auto hi = static_cast<double>(info.max);
    const double n = clamp01(normalized);
    const double shaped = info.skew == 1.0f ? n : std::pow(n, 1.0 / static_cast<double>(info.skew));
    return static_cast<float>(lo + shaped * (hi - lo));
}

float tidy_plain(const ParamInfo& info, double normalized) {
    const float plain = from_normalized(info, normalized);
    if (info.stepped() || !std::isfinite(normalized)) return plain;
    const auto single = static_cast<float>(clamp01(normalized));
    double scale = 1.0;
    for (int places = 0; places <= 6; ++places, scale *= 10.0) {
        const auto decimal =
            static_cast<float>(std::round(static_cast<double>(plain) * scale) / scale);
        if (decimal >= info.min && decimal <= info.max &&
            static_cast<float>(to_normalized(info, decimal)) == single)
            return decimal;
    }
    return plain;
}

Param::Param(const ParamInfo& info)
    : info_(info),
      plain_(info.default_value),
      unmodulated_plain_(info.default_value),
      unmodulated_normalized_(static_cast<float>(to_normalized(info, info.default_value))) {}

void Param::set_normalized(double normalized) {
    if (!std::isfinite(normalized)) return;  // a host's damaged value moves nothing
    const double n = clamp01(normalized);
    if (info_.stepped()) {
        set_plain(n > 0.5 ? 1.0f : 0.0f);
        return;
    }
    unmodulated_plain_.store(from_normalized(info_, n), std::memory_order_relaxed);
    unmodulated_normalized_.store(static_cast<float>(n), std::memory_order_relaxed);
    apply_modulation();
}

void Param::set_modulation(double offset) {
    if (!std::isfinite(offset)) return;
    modulation_.store(static_cast<float>(offset), std::memory_order_relaxed);
    apply_modulation();
}

void Param::set_plain(float plain) {
    if (info_.stepped()) plain = plain > 0.5f ? 1.0f : 0.0f;
    unmodulated_plain_.store(plain, std::memory_order_relaxed);
    unmodulated_normalized_.store(static_cast<float>(to_normalized(info_, plain)),
                                  std::memory_order_relaxed);
    apply_modulation();
}

void Param::apply_modulation() {
    const float offset = modulation();
    if (info_.stepped()) {
        // A switch is on while its effective normalized value exceeds 0.5.
        const double n =
            clamp01(static_cast<double>(unmodulated_normalized()) + static_cast<double>(offset));
        plain_.store(n > 0.5 ? 1.0f : 0.0f, std::memory_order_relaxed);
        return;
    }
    if (offset == 0.0f) {
        // Unmodulated: the plain value is exactly the one that was set.
        plain_.store(unmodulated_plain(), std::memory_order_relaxed);
        return;
    }
    const double n =
        clamp01(static_cast<double>(unmodulated_normalized()) + static_cast<double>(offset));
    plain_.store(from_normalized(info_, n), std::memory_order_relaxed);
}

std::string Param::value_text(double normalized) const {
    if (info_.text == TextFormat::OnOff) return normalized > 0.5 ? "On" : "Off";
    return shortest_fixed(from_normalized(info_, normalized)) + info_.unit;
}

std::optional<double> Param::parse_text(std::string_view text) const {
    if (info_.text == TextFormat::OnOff) return reads_as_on(text) ? 1.0 : 0.0;
    text = trim(text);
    const std::string_view unit(info_.unit);
    while (!unit.empty() && text.size() >= unit.size() &&
           text.substr(text.size() - unit.size()) == unit) {
        text.remove_suffix(unit.size());
    }
    const std::optional<float> value = parse_float(text);
    // A NaN would jam the engine's settings: refuse it like unparsable text.
    if (!value || std::isnan(*value)) return std::nullopt;
    return to_normalized(info_, *value);
}

std::optional<std::size_t> PluginParams::index_of(std::uint32_t host_id) const {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (params_[i].host_id() == host_id) return i;
    }
    return std::nullopt;
}

Settings PluginParams::settings() const {
    std::array<float, PARAM_COUNT> plain{};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        plain[i] = params_[i].plain();
    return settings_from(plain);
}

}  // namespace ostrel
