#include "tarnwick/ui/text_format.h"

#include <charconv>
#include <cmath>

namespace tarnwick::ui {

std::string format_fixed(float value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace tarnwick::ui
