#pragma once

// Ostrel's editor window, said once: its size, its smallest size, the
// period of its frames, and the sub's colour wherever Ostrel draws it.

#include <cstdint>

#include "tarnwick/ui/editor_window_state.h"

namespace ostrel::ui {

inline constexpr tarnwick::ui::WindowSize EDITOR_SIZE{980, 640};
inline constexpr tarnwick::ui::WindowSize EDITOR_MIN_SIZE{900, 600};
/// Frames are drawn on a timer of this period (the host's on Linux).
inline constexpr std::uint32_t FRAME_PERIOD_MS = 15;
/// The sub's colour (0xRRGGBB): its trace, its readings, the strip's low end.
inline constexpr std::uint32_t SUB_RGB = 0x7EA7D8;

}  // namespace ostrel::ui
