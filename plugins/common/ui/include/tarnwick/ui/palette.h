#pragma once

// The Tarnwick family's colours (8-bit sRGB, opaque unless stated).

#include <imgui.h>

namespace tarnwick::ui {

constexpr ImU32 rgb(unsigned hex, unsigned alpha = 255) {
    return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

inline constexpr ImU32 ACCENT = rgb(0xFF0160);
inline constexpr ImU32 ACCENT_DEEP = rgb(0x3A1222);
inline constexpr ImU32 SELECTION_FILL = rgb(0x6E062E);
inline constexpr ImU32 TEXT = rgb(0xE8E9EC);
inline constexpr ImU32 TEXT_DIM = rgb(0x8C929C);
inline constexpr ImU32 BG = rgb(0x0E0F11);
inline constexpr ImU32 BG_TOP = rgb(0x141518);
inline constexpr ImU32 SURFACE = rgb(0x191B1F);
inline constexpr ImU32 WELL = rgb(0x090A0B);
inline constexpr ImU32 OUTLINE = rgb(0x2C2F35);
inline constexpr ImU32 CONTROL = rgb(0x23262B);
inline constexpr ImU32 CONTROL_HOVER = rgb(0x2D3036);
inline constexpr ImU32 OUTLINE_HOVER = rgb(0x4E525A);

// The knob's own colours.
inline constexpr ImU32 KNOB_TRACK = rgb(0x464A52);
inline constexpr ImU32 KNOB_BODY_TOP = rgb(0x4E525A);
inline constexpr ImU32 KNOB_BODY_BOTTOM = rgb(0x1C1E22);
inline constexpr ImU32 KNOB_RIM = rgb(0x0A0B0C);
inline constexpr ImU32 KNOB_CAP_TOP = rgb(0x2C2F34);
inline constexpr ImU32 KNOB_CAP_BOTTOM = rgb(0x212328);
inline constexpr ImU32 KNOB_SHADOW = IM_COL32(0, 0, 0, 140);
inline constexpr ImU32 KNOB_CAP_HIGHLIGHT = IM_COL32(255, 255, 255, 22);

/// Foreground strokes of the widget states that the kit draws itself.
inline constexpr ImU32 FOREGROUND_HOVERED = rgb(0xF0F0F0);
inline constexpr ImU32 FOREGROUND_ACTIVE = rgb(0xFFFFFF);

}  // namespace tarnwick::ui
