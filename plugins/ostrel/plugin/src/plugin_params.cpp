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

}  // namespace

double FloatParamSpec::to_normalized(float plain) const {
    const double lo = min;
    const double hi = max;
    const double x = std::clamp(static_cast<double>(plain), lo, hi);
    const double linear = (x - lo) / (hi - lo);
    return skew == 1.0f ? linear : std::pow(linear, static_cast<double>(skew));
}

float FloatParamSpec::from_normalized(double normalized) const {
    const double lo = min;
    const double hi = max;
    const double n = clamp01(normalized);
    const double shaped = skew == 1.0f ? n : std::pow(n, 1.0 / static_cast<double>(skew));
    return static_cast<float>(lo + shaped * (hi - lo));
}

FloatParam::FloatParam(const FloatParamSpec& spec)
    : spec_(spec),
      plain_(spec.default_value),
      normalized_(static_cast<float>(spec.to_normalized(spec.default_value))),
      unmodulated_plain_(spec.default_value),
      unmodulated_normalized_(static_cast<float>(spec.to_normalized(spec.default_value))) {}

void FloatParam::set_normalized(double normalized) {
    const double n = clamp01(normalized);
    unmodulated_plain_.store(spec_.from_normalized(n), std::memory_order_relaxed);
    unmodulated_normalized_.store(static_cast<float>(n), std::memory_order_relaxed);
    apply_modulation();
}

void FloatParam::set_modulation(double offset) {
    modulation_.store(static_cast<float>(offset), std::memory_order_relaxed);
    apply_modulation();
}

void FloatParam::set_plain(float plain) {
    unmodulated_plain_.store(plain, std::memory_order_relaxed);
    unmodulated_normalized_.store(static_cast<float>(spec_.to_normalized(plain)),
                                  std::memory_order_relaxed);
    apply_modulation();
}

void FloatParam::apply_modulation() {
    const float offset = modulation();
    if (offset == 0.0f) {
        // Unmodulated: the plain value is exactly the one that was set.
        plain_.store(unmodulated_plain(), std::memory_order_relaxed);
        normalized_.store(unmodulated_normalized(), std::memory_order_relaxed);
        return;
    }
    const double n =
        clamp01(static_cast<double>(unmodulated_normalized()) + static_cast<double>(offset));
    plain_.store(spec_.from_normalized(n), std::memory_order_relaxed);
    normalized_.store(static_cast<float>(n), std::memory_order_relaxed);
}

std::string FloatParam::value_text(double normalized) const {
    return shortest_fixed(spec_.from_normalized(normalized)) + spec_.unit;
}

std::optional<double> FloatParam::parse_text(std::string_view text) const {
    text = trim(text);
    const std::string_view unit(spec_.unit);
    while (!unit.empty() && text.size() >= unit.size() &&
           text.substr(text.size() - unit.size()) == unit) {
        text.remove_suffix(unit.size());
    }
    const std::optional<float> value = parse_float(text);
    // A NaN would jam the engine's settings: refuse it like unparsable text.
    if (!value || std::isnan(*value)) return std::nullopt;
    return spec_.to_normalized(*value);
}

BoolParam::BoolParam(const char* id, const char* name, bool default_value)
    : id_(id),
      name_(name),
      default_(default_value),
      value_(default_value),
      unmodulated_value_(default_value),
      normalized_(default_value ? 1.0f : 0.0f),
      unmodulated_normalized_(default_value ? 1.0f : 0.0f) {}

void BoolParam::set_normalized(double normalized) {
    set_value(clamp01(normalized) > 0.5);
}

void BoolParam::set_modulation(double offset) {
    modulation_.store(static_cast<float>(offset), std::memory_order_relaxed);
    apply_modulation();
}

void BoolParam::set_value(bool on) {
    unmodulated_value_.store(on, std::memory_order_relaxed);
    unmodulated_normalized_.store(on ? 1.0f : 0.0f, std::memory_order_relaxed);
    apply_modulation();
}

void BoolParam::apply_modulation() {
    const double n = clamp01(static_cast<double>(unmodulated_normalized()) +
                             static_cast<double>(modulation_.load(std::memory_order_relaxed)));
    value_.store(n > 0.5, std::memory_order_relaxed);
    normalized_.store(static_cast<float>(n), std::memory_order_relaxed);
}

std::string BoolParam::value_text(double normalized) {
    return normalized > 0.5 ? "On" : "Off";
}

bool BoolParam::parse_text(std::string_view text) {
    text = trim(text);
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == "on" || lower == "true";
}

FloatParam* PluginParams::float_param(std::size_t index) {
    FloatParam* all[FLOAT_PARAM_COUNT] = {&drive, &ceiling, &split, &hold, &soft};
    return index < FLOAT_PARAM_COUNT ? all[index] : nullptr;
}

const FloatParam* PluginParams::float_param(std::size_t index) const {
    return const_cast<PluginParams*>(this)->float_param(index);
}

std::optional<std::size_t> PluginParams::index_of(std::uint32_t clap_id) const {
    for (std::size_t i = 0; i < FLOAT_PARAM_COUNT; ++i) {
        if (float_param(i)->clap_id() == clap_id) return i;
    }
    if (bypass.clap_id() == clap_id) return BYPASS_INDEX;
    return std::nullopt;
}

Settings PluginParams::settings() const {
    Settings s;
    s.drive_db = drive.plain();
    s.ceiling_db = ceiling.plain();
    s.split_hz = split.plain();
    s.hold_ms = hold.plain();
    s.soft_percent = soft.plain();
    s.bypass = bypass.value();
    return s;
}

}  // namespace ostrel
