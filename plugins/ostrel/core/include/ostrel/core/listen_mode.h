#pragma once

#include <cstdint>

namespace ostrel {

/// What the user hears: the engine ("OSTREL"), the plain clipper ("PLAIN") or
/// the difference the engine makes ("DELTA"). Editor-only, never saved.
enum class ListenMode : std::uint8_t { Normal = 0, Plain = 1, Delta = 2 };

}  // namespace ostrel
