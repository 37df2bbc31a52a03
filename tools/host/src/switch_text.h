#pragma once

// What a user may type for a switch (a parameter with two steps): On or Off,
// true or false, 1 or 0, in any letter case. Anything else is refused, not
// read as Off.

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace tarnwick::host {

inline std::optional<bool> switch_text(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
    text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "on" || text == "true" || text == "1") return true;
    if (text == "off" || text == "false" || text == "0") return false;
    return std::nullopt;
}

/// The value (0 or 1) a switch `name` takes from `text`, or nothing with
/// `error` set.
inline std::optional<double> switch_value(const std::string& name, const std::string& text,
                                          std::string& error) {
    if (const std::optional<bool> on = switch_text(text)) return *on ? 1.0 : 0.0;
    error = name + " is a switch: give On or Off (or 1 or 0), not \"" + text + "\"";
    return std::nullopt;
}

}  // namespace tarnwick::host
