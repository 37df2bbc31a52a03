#include "ostrel/core/param_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "ostrel/core/number_text.h"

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
    if (std::isnan(plain)) return 0.0;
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

std::optional<float> accepted_plain(const ParamInfo& info, double plain) {
    if (!std::isfinite(plain)) return std::nullopt;
    // Comparisons, not fmin/fmax, whose choice between -0 and +0 depends on
    // the processor: a -0 inside the range stays -0 everywhere.
    const auto lo = static_cast<double>(info.min);
    const auto hi = static_cast<double>(info.max);
    const auto value = static_cast<float>(plain < lo ? lo : plain > hi ? hi : plain);
    if (info.stepped()) return switch_on(value) ? 1.0f : 0.0f;
    return value;
}

std::optional<double> accepted_normalized(const ParamInfo& info, double normalized) {
    if (!std::isfinite(normalized)) return std::nullopt;
    const double n = clamp01(normalized);
    if (info.stepped()) return switch_on(n) ? 1.0 : 0.0;
    return n;
}

std::string value_text(const ParamInfo& info, double normalized) {
    if (info.text == TextFormat::OnOff) return switch_on(normalized) ? "On" : "Off";
    return shortest_fixed(from_normalized(info, normalized)) + info.unit;
}

std::string tidy_text(const ParamInfo& info, double normalized) {
    if (info.text == TextFormat::OnOff) return switch_on(normalized) ? "On" : "Off";
    return shortest_fixed(tidy_plain(info, normalized)) + info.unit;
}

std::optional<float> parse_plain(const ParamInfo& info, std::string_view text) {
    text = trim(text);
    const std::string_view unit(info.unit);
    while (!unit.empty() && text.size() >= unit.size() &&
           text.substr(text.size() - unit.size()) == unit) {
        text.remove_suffix(unit.size());
    }
    const std::optional<float> value = parse_float(text);
    // A NaN would jam the engine's settings: refuse it like unparsable text.
    if (!value || std::isnan(*value)) return std::nullopt;
    return std::clamp(*value, info.min, info.max);
}

std::optional<float> parse_typed(const ParamInfo& info, std::string_view text) {
    std::string number(text);
    const auto commas = std::count(number.begin(), number.end(), ',');
    const auto points = std::count(number.begin(), number.end(), '.');
    if (commas + points > 1) return std::nullopt;
    std::replace(number.begin(), number.end(), ',', '.');
    return parse_plain(info, number);
}

std::optional<double> parse_text(const ParamInfo& info, std::string_view text) {
    if (info.text == TextFormat::OnOff) return reads_as_on(text) ? 1.0 : 0.0;
    const std::optional<float> plain = parse_plain(info, text);
    if (!plain) return std::nullopt;
    return to_normalized(info, *plain);
}

}  // namespace ostrel
