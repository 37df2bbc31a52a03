#pragma once

#include <cstdint>

namespace ostrel {

/// What the user hears: the engine ("OSTREL"), the plain clipper ("PLAIN") or
/// the difference the engine makes ("DELTA"). Editor-only, never saved.
enum class ListenMode : std::uint8_t { Normal = 0, Plain = 1, Delta = 2 };

/// The mode a shared byte names; anything unknown is normal output.
constexpr ListenMode listen_mode_from(std::uint8_t byte) {
    switch (static_cast<ListenMode>(byte)) {
        case ListenMode::Plain:
            return ListenMode::Plain;
        case ListenMode::Delta:
            return ListenMode::Delta;
        default:
            return ListenMode::Normal;
    }
}

}  // namespace ostrel
