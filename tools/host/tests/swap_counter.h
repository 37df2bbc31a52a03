#pragma once

// What the plug-in's editor presented in this process so far (its swaps, and
// its copies of redrawn parts to the window), whether or not any of it could
// be seen.

#include <cstdint>

namespace ostrel::e2e {

std::uint64_t presents();

}  // namespace ostrel::e2e
