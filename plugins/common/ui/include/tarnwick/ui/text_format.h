#pragma once

// Numbers in editor texts: fixed-point with a given number of decimals,
// rounded from the exact stored value with ties to even, "-" kept on negative
// values. Built on std::to_chars, identical on every platform.

#include <string>

namespace tarnwick::ui {

std::string format_fixed(float value, int decimals);

}  // namespace tarnwick::ui
