#pragma once

// The rules of a parameter's values, the same for every way a value comes in
// (a host's normalized value, a port's or a saved document's plain value, the
// editor) and goes out (the host's 0..1 range, its texts): each rule here
// once. The mapping is computed in double precision and rounded to float.

#include <optional>
#include <string>
#include <string_view>

#include "ostrel/core/param_table.h"

namespace ostrel {

/// A switch is on above the middle of its 0..1 range; its plain and its
/// normalized values are the same numbers.
constexpr bool switch_on(double value) {
    return value > 0.5;
}

/// Plain value to normalized 0..1 (clamped into the range first; a value
/// that is not a number maps to 0).
double to_normalized(const ParamInfo& info, float plain);
/// Normalized value (clamped to 0..1; not a number: 0) to the plain value.
float from_normalized(const ParamInfo& info, double normalized);
/// The plain value a host is shown for `normalized`: from_normalized's, or
/// the shortest decimal (up to 6 places) whose normalized value rounds to
/// the same single-precision number. Hosts that keep normalized values as
/// floats then read back -1 dB, not -0.99999976 dB, for what was set as -1.
float tidy_plain(const ParamInfo& info, double normalized);

/// What a value coming in is taken as: a value that is not finite is no
/// value (the parameter keeps the one it has); a plain one lands inside the
/// range, a normalized one inside 0..1; a switch becomes 0 or 1.
std::optional<float> accepted_plain(const ParamInfo& info, double plain);
std::optional<double> accepted_normalized(const ParamInfo& info, double normalized);

/// The unit as hosts show it beside a value ("dB"; the table's has a leading
/// space for the texts).
constexpr std::string_view host_unit(const ParamInfo& info) {
    std::string_view unit = info.unit;
    while (!unit.empty() && unit.front() == ' ')
        unit.remove_prefix(1);
    return unit;
}

/// A value as a host shows it: the shortest text of the plain value and the
/// unit ("12 dB", "-0.3 dB"), or On/Off.
std::string value_text(const ParamInfo& info, double normalized);
/// The text of tidy_plain's value, for hosts that keep normalized values as
/// floats: -1 dB reads "-1 dB", not "-0.99999976 dB".
std::string tidy_text(const ParamInfo& info, double normalized);
/// The plain value of an entered number: white space around it, the unit as
/// the table writes it after it ("3 dB", any number of times), a value
/// outside the range on the range's end; nothing when it does not parse.
std::optional<float> parse_plain(const ParamInfo& info, std::string_view text);
/// The plain value of a number typed into the editor's field: as
/// parse_plain reads it, with a decimal comma taken as the point ("-0,3",
/// "6,5 dB": users in decimal-comma countries type commas); nothing for a
/// text with more than one separator.
std::optional<float> parse_typed(const ParamInfo& info, std::string_view text);
/// The normalized value of an entered text (parse_plain's, mapped); a switch
/// never refuses: "on" or "true" in any letter case is on, all else off.
std::optional<double> parse_text(const ParamInfo& info, std::string_view text);

}  // namespace ostrel
