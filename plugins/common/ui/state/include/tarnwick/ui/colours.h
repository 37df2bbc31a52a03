#pragma once

// The Tarnwick family's colours as 8-bit sRGB (0xRRGGBB), for whatever draws
// them: the toolkit's palette and the pictures drawn without it.

#include <cstdint>

namespace tarnwick::ui::colours {

inline constexpr std::uint32_t ACCENT = 0xFF0160;
inline constexpr std::uint32_t ACCENT_DEEP = 0x3A1222;
inline constexpr std::uint32_t SELECTION_FILL = 0x6E062E;
inline constexpr std::uint32_t TEXT = 0xE8E9EC;
inline constexpr std::uint32_t TEXT_DIM = 0x8C929C;
inline constexpr std::uint32_t BG = 0x0E0F11;
inline constexpr std::uint32_t BG_TOP = 0x141518;
inline constexpr std::uint32_t SURFACE = 0x191B1F;
inline constexpr std::uint32_t WELL = 0x090A0B;
inline constexpr std::uint32_t OUTLINE = 0x2C2F35;
inline constexpr std::uint32_t CONTROL = 0x23262B;
inline constexpr std::uint32_t CONTROL_HOVER = 0x2D3036;
inline constexpr std::uint32_t OUTLINE_HOVER = 0x4E525A;

}  // namespace tarnwick::ui::colours
