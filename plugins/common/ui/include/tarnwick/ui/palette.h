#pragma once

// The Tarnwick family's colours (8-bit sRGB, opaque unless stated).

#include <imgui.h>

#include "tarnwick/ui/colours.h"

namespace tarnwick::ui {

constexpr ImU32 rgb(unsigned hex, unsigned alpha = 255) {
    return IM_COL32((hex >> 16) & 0xff, (hex >> 8) & 0xff, hex & 0xff, alpha);
}

inline constexpr ImU32 ACCENT = rgb(colours::ACCENT);
inline constexpr ImU32 ACCENT_DEEP = rgb(colours::ACCENT_DEEP);
inline constexpr ImU32 SELECTION_FILL = rgb(colours::SELECTION_FILL);
inline constexpr ImU32 TEXT = rgb(colours::TEXT);
inline constexpr ImU32 TEXT_DIM = rgb(colours::TEXT_DIM);
inline constexpr ImU32 BG = rgb(colours::BG);
inline constexpr ImU32 BG_TOP = rgb(colours::BG_TOP);
inline constexpr ImU32 SURFACE = rgb(colours::SURFACE);
inline constexpr ImU32 WELL = rgb(colours::WELL);
inline constexpr ImU32 OUTLINE = rgb(colours::OUTLINE);
inline constexpr ImU32 CONTROL = rgb(colours::CONTROL);
inline constexpr ImU32 CONTROL_HOVER = rgb(colours::CONTROL_HOVER);
inline constexpr ImU32 OUTLINE_HOVER = rgb(colours::OUTLINE_HOVER);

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
