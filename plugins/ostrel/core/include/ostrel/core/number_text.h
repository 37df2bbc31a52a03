#pragma once

// Locale-independent number texts built on std::to_chars, identical on every
// platform (no printf).

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

/// Shortest decimal text that reads back as the same float, never with an
/// exponent, no decimal point for whole numbers: "0", "-0.3", "12.5".
std::string shortest_fixed(float value);

/// A JSON number in the shortest form that reads back as the same float,
/// always with a fractional part or an exponent: "0.0", "-0.3", "1e-7".
/// Non-finite values give "null".
std::string json_float(float value);

/// Parses a whole text as a float (optional sign, decimal or exponent form,
/// "inf", "infinity", "nan" in any case); nothing else may follow.
std::optional<float> parse_float(std::string_view text);

}  // namespace ostrel
