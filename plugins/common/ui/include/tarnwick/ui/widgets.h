#pragma once

// The family's widgets: immediate-mode functions that allocate their space in
// the current layout, read this frame's input, edit the value they are handed
// in place and paint.

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::ui {

struct Range {
    float min;
    float max;

    /// A knob or field stops at the range's ends.
    float clamp(float v) const { return std::clamp(v, min, max); }
};

/// How a field reads what is typed into it: the value of a text, or nothing
/// when the text is no value (the editor reads as its host does).
struct ValueEntry {
    std::optional<float> (*parse)(const void* context, std::string_view text);
    const void* context;
};

/// What happened to the knob's dial area this frame.
struct KnobResponse {
    bool hovered = false;
    bool focused = false;  ///< holds the kit's keyboard focus
    bool dragged = false;
    /// A right-click on the dial this frame (where the host may show its
    /// menu for the knob's parameter).
    bool menu_requested = false;
    ImVec2 centre{};
    float pointer_angle = 0.0f;  ///< radians, 0 along +x, clockwise
    bool value_arc = false;      ///< the accent arc was drawn
};

/// A rotary knob with its label and a numeric drag field under it, centred in
/// the available width. Dragging up 180 points sweeps the range (Shift: ten
/// times finer), a double-click restores `default_value`, arrow keys step by
/// 1 (0.1 with Shift) while it has focus, and so does each wheel notch over it.
KnobResponse knob(const char* label, float& value, Range range, float default_value,
                  const char* unit, const ValueEntry& entry, float size, ImU32 accent);

/// A numeric field: value and unit, 0.1 per point of drag, typed entry on
/// click, read by `entry`.
void drag_field(const char* id, float& value, Range range, const char* unit,
                const ValueEntry& entry);

/// Caption, a bar showing `db` on a -60..0 dB scale, and the level as text.
void level_bar(const char* label, float db, ImU32 colour, float width);
/// The text of a level bar: "−∞" at -60 dB or below, else one decimal and " dB".
std::string level_text(float db);
/// Fill fraction of a level bar.
float level_fraction(float db);

/// An 11-point dim label.
void caption(const char* text);
/// A caption, the value in the monospace style at 13 points, then 10 points of space.
void readout(const char* caption_text, const std::string& value, ImU32 colour);

/// A label in the given family and size.
void text(const std::string& s, float size, ImU32 colour, bool medium = false);

/// The window background: BG_TOP at the top fading to BG at the bottom.
void paint_window_background(ImDrawList* painter, ImVec2 min, ImVec2 max);

/// Adds vertical space beyond the item spacing.
void add_space(float points);

}  // namespace tarnwick::ui
