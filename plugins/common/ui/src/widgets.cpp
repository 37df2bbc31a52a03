/*
 * Draws the editors' knobs, level bars and text, and applies mouse and keyboard input to the knob
 * values. A knob handles its input first and paints afterwards, so the dial shows a change in the
 * same frame; its value field follows below. What must outlast a frame sits in the shared
 * KitContext: the focused knob, a double-click awaiting its release and the field being edited.
 * keyboard_need reads that state to tell which keys the editor wants. Most of the knob's helpers
 * query Dear ImGui's last item, so they must run before another item is submitted.
 */
#include "tarnwick/ui/widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "tarnwick/ui/fonts.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/shapes.h"
#include "tarnwick/ui/text_format.h"

namespace tarnwick::ui {
namespace {

/// Places the next item of `width` centred in the available width.
void centre_next(float width) {
    // Content wider than the space available stays at the left edge.
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
}

bool any_mouse_clicked() {
    return ImGui::IsMouseClicked(ImGuiMouseButton_Left) ||
           ImGui::IsMouseClicked(ImGuiMouseButton_Right) ||
           ImGui::IsMouseClicked(ImGuiMouseButton_Middle);
}

void polyline(ImDrawList* painter, const std::array<ImVec2, ARC_POINT_COUNT>& points, ImU32 colour,
              float width) {
    painter->AddPolyline(points.data(), ARC_POINT_COUNT, colour, ImDrawFlags_None, width);
}

}  // namespace

void text(const std::string& s, float size, ImU32 colour, bool medium) {
    ImGui::PushFont(font(medium ? Family::Medium : Family::Proportional, size));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(s.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

void add_space(float points) {
    // Space in addition to the item spacing already left after the last item.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Moves the cursor directly, since a spacer item would bring another item spacing with it.
    // Raising CursorMaxPos makes the window's content extent include the gap.
    window->DC.CursorPos.y += points;
    window->DC.CursorMaxPos.y = std::max(window->DC.CursorMaxPos.y, window->DC.CursorPos.y);
}

namespace {

/// Starting a drag gives the knob keyboard focus; a click elsewhere or Tab
/// takes it away.
void follow_focus(KitContext& k, ImGuiID id, bool hovered) {
    // Works in whatever order the knobs are drawn. When another knob is pressed, this one either
    // clears the focus before the other claims it, or finds the focus already gone and leaves it
    // alone. A right or middle click on the dial itself keeps the focus.
    if (ImGui::IsItemActivated()) {
        k.focused_knob = id;
    } else if (k.focused_knob == id && ((any_mouse_clicked() && !hovered) ||
                                        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Tab)))) {
        k.focused_knob = 0;
    }
}

/// Vertical drag: up raises, 180 points per range, Shift ten times finer.
void apply_drag(float& value, Range range) {
    const ImGuiIO& io = ImGui::GetIO();
    const float dy = io.MouseDelta.y;
    if (dy == 0.0f) return;
    const float f = io.KeyShift ? 0.1f : 1.0f;
    // Screen y grows downwards, hence the negative divisor. On a range of 0 to 100, moving up 18
    // points (dy = -18) adds 10, or 1 with Shift.
    value = range.clamp(value + (range.max - range.min) * dy / -180.0f * f);
}

/// Double-click restores the default, on the release of the second click so
/// that the change lands in a frame with no button held.
void apply_double_click(KitContext& k, ImGuiID id, bool hovered, float& value,
                        float default_value) {
    // The release comes in a later frame, so the knob's id is remembered until then; the pointer
    // may have left the dial by that time.
    if (hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
        k.pending_double_click = id;
    }
    if (k.pending_double_click == id && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
        value = default_value;
        k.pending_double_click = 0;
    }
}

/// Arrow keys while focused: at most one step up and one down per frame.
void apply_arrow_keys(float& value, Range range) {
    const float step = ImGui::GetIO().KeyShift ? 0.1f : 1.0f;
    // Up and Right share one test, so pressing both still makes one step. The clamp after each
    // direction matters at the ends: at 100 on a range of 0 to 100, Up and Down together give 99.
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow))) {
        value = range.clamp(value + step);
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow)) ||
        ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow))) {
        value = range.clamp(value - step);
    }
}

/// The wheel over the dial: each notch a step as an arrow key makes (1,
/// Shift 0.1); the editor's window does not scroll with it.
void apply_wheel(float& value, Range range, bool hovered) {
    if (!hovered) return;
    // Claims the wheel before the test for movement, so the claim stands in each frame the dial is
    // hovered.
    ImGui::SetItemUsingMouseWheel();
    const ImGuiIO& io = ImGui::GetIO();
    if (io.MouseWheel == 0.0f) return;
    const float step = io.KeyShift ? 0.1f : 1.0f;
    // MouseWheel may be fractional on smooth-scrolling devices: half a notch moves the value by
    // 0.5.
    value = range.clamp(value + step * io.MouseWheel);
}

/// Paints the dial, back to front, for the value's position `t` in 0..1.
void paint_dial(ImVec2 min, ImVec2 max, float size, float t, ImU32 accent, KnobResponse& r) {
    const ImVec2 c((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    // All radii derive from the dial's size: 100 gives an outer radius of 46, a body of 39 and a
    // cap of 28.86.
    const float outer = 0.46f * size;
    const float body = outer - 7.0f;
    const float cap = 0.74f * body;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    polyline(painter, arc_points(c, outer, KNOB_START_ANGLE, KNOB_SWEEP, 1.0f), KNOB_TRACK, 2.5f);
    // At t near 0 the arc's points fall together, so nothing is drawn; a fully transparent accent
    // also turns the arc off. value_arc tells the caller whether it was painted.
    if (t >= 0.001f && (accent & IM_COL32_A_MASK) != 0) {
        polyline(painter, arc_points(c, outer, KNOB_START_ANGLE, KNOB_SWEEP, t), accent, 2.5f);
        r.value_arc = true;
    }
    painter->AddCircleFilled(ImVec2(c.x, c.y + 2.0f), body + 1.0f, KNOB_SHADOW, 48);
    // gradient_disc writes bare triangles without an anti-aliased rim, so each disc gets a circle
    // outline drawn over its edge.
    gradient_disc(painter, c, body, KNOB_BODY_TOP, KNOB_BODY_BOTTOM);
    painter->AddCircle(c, body, KNOB_RIM, 48, 1.0f);
    gradient_disc(painter, c, cap, KNOB_CAP_TOP, KNOB_CAP_BOTTOM);
    painter->AddCircle(c, cap, KNOB_CAP_HIGHLIGHT, 48, 1.0f);
    // Uses the same start and sweep as the arc, so the pointer lines up with the arc's end. It
    // runs from 35 % of the cap's radius to 2 points short of its edge.
    const float angle = KNOB_START_ANGLE + t * KNOB_SWEEP;
    const ImVec2 d(std::cos(angle), std::sin(angle));
    painter->AddLine(ImVec2(c.x + 0.35f * cap * d.x, c.y + 0.35f * cap * d.y),
                     ImVec2(c.x + (cap - 2.0f) * d.x, c.y + (cap - 2.0f) * d.y), TEXT, 2.0f);
    if (r.focused) painter->AddCircle(c, outer + 2.0f, accent, 64, 1.0f);
    r.centre = c;
    r.pointer_angle = angle;
}

/// The label in capitals, centred under the dial.
void knob_label(const char* label, float size) {
    std::string upper(label);
    // Works byte by byte. The cast to unsigned char is needed because toupper is undefined for
    // negative values other than EOF.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const float label_size = size > 100.0f ? 14.0f : 12.0f;
    // The font is pushed before measuring, as CalcTextSize uses the current font and the centring
    // would otherwise be off.
    ImGui::PushFont(font(Family::Proportional, label_size));
    centre_next(ImGui::CalcTextSize(upper.c_str()).x);
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_DIM);
    ImGui::TextUnformatted(upper.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace

// Runs one knob for one frame, changing `value` in place and reporting the interaction in the
// result. The label also serves as the id scope and as the key in item_rects, so knobs in the same
// scope need different labels. `range.max` must differ from `range.min`, because their difference
// divides below.
KnobResponse knob(const char* label, float& value, Range range, float default_value,
                  const char* unit, const ValueEntry& entry, float size, ImU32 accent) {
    KitContext& k = kit();
    ImGui::PushID(label);
    const ImGuiID id = ImGui::GetID("dial");

    // The square dial area senses clicks and drags.
    centre_next(size);
    ImGui::InvisibleButton("dial", ImVec2(size, size), ImGuiButtonFlags_MouseButtonLeft);
    KnobResponse r;
    r.hovered = ImGui::IsItemHovered();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();

    follow_focus(k, id, r.hovered);
    // The frame of the press is left out, so that pointer movement leading up to the press does
    // not change the value.
    if (ImGui::IsItemActive() && !ImGui::IsItemActivated()) {
        r.dragged = true;
        apply_drag(value, range);
    }
    r.menu_requested = r.hovered && !r.dragged && ImGui::IsMouseClicked(ImGuiMouseButton_Right);
    apply_double_click(k, id, r.hovered, value, default_value);
    // The wheel is ignored during a drag, leaving one source of change at a time.
    if (!r.dragged) apply_wheel(value, range, r.hovered);
    // Read after follow_focus, so a knob pressed in this frame already answers the arrow keys.
    r.focused = k.focused_knob == id;
    if (r.focused) apply_arrow_keys(value, range);

    // The value passed in may lie outside the range until drag_field clamps it further down, so
    // the position is clamped here for painting.
    const float t = std::clamp((value - range.min) / (range.max - range.min), 0.0f, 1.0f);
    paint_dial(min, max, size, t, accent, r);
    k.item_rects[label] = ImRect(min, max);

    knob_label(label, size);
    // The id "field" can be the same for every knob because it sits inside the label's id scope. A
    // change made in the field reaches the dial in the next frame, as the dial is already painted.
    drag_field("field", value, range, unit, entry);
    // The last item is now the field, either its button or its text entry, so these calls return
    // its rectangle.
    k.item_rects[std::string(label) + " value"] =
        ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::PopID();
    return r;
}

// Linear in decibels over the lowest 60: -60 and below give 0, -30 gives 0.5, and 0 and above give
// 1.
float level_fraction(float db) {
    return std::clamp((db + 60.0f) / 60.0f, 0.0f, 1.0f);
}

// Switches to minus infinity at the same -60 dB where level_fraction reaches 0, so an empty bar
// and that sign go together.
std::string level_text(float db) {
    if (db <= -60.0f) return "\xE2\x88\x92\xE2\x88\x9E";  // U+2212 U+221E
    return format_fixed(db, 1) + " dB";
}

// Paints caption, bar and value straight into the draw list at computed positions, each centred on
// the row's height. A bar 120 wide at -30 dB is filled for 60.
void level_bar(const char* label, float db, ImU32 colour, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImFont* caption_font = font(Family::Proportional, 11.0f);
    ImFont* value_font = font(Family::Monospace, 12.0f);
    const std::string value = level_text(db);
    const ImVec2 value_size = value_font->CalcTextSizeA(12.0f, 1e9f, 0.0f, value.c_str());
    const float row = std::max(16.0f, value_size.y);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImDrawList* painter = ImGui::GetWindowDrawList();

    // The caption, centred in a 70 x 16 box.
    const ImVec2 caption_size = caption_font->CalcTextSizeA(11.0f, 1e9f, 0.0f, label);
    const ImVec2 box(start.x, start.y + (row - 16.0f) * 0.5f);
    painter->AddText(
        caption_font, 11.0f,
        ImVec2(box.x + (70.0f - caption_size.x) * 0.5f, box.y + (16.0f - caption_size.y) * 0.5f),
        TEXT_DIM, label);

    // The bar: trough, fill, outline.
    const ImVec2 b0(start.x + 70.0f + spacing, start.y + (row - 10.0f) * 0.5f);
    const ImVec2 b1(b0.x + width, b0.y + 10.0f);
    painter->AddRectFilled(b0, b1, WELL, 1.0f);
    const float f = level_fraction(db);
    if (f > 0.0f) painter->AddRectFilled(b0, ImVec2(b0.x + width * f, b1.y), colour, 1.0f);
    painter->AddRect(ImVec2(b0.x + 0.5f, b0.y + 0.5f), ImVec2(b1.x - 0.5f, b1.y - 0.5f), OUTLINE,
                     1.0f, 0, 1.0f);

    // The value text.
    painter->AddText(value_font, 12.0f,
                     ImVec2(b1.x + spacing, start.y + (row - value_size.y) * 0.5f), TEXT,
                     value.c_str());

    // The value gets a slot as wide as its widest usual reading, so the row's
    // width never follows the readings.
    const float slot = value_font->CalcTextSizeA(12.0f, 1e9f, 0.0f, "-60.0 dB").x;
    // Draw-list calls do not advance the layout, so this one item claims the space for the whole
    // row.
    ImGui::Dummy(ImVec2(70.0f + spacing + width + spacing + slot, row));
}

void caption(const char* s) {
    text(s, 11.0f, TEXT_DIM);
}

void readout(const char* caption_text, const std::string& value, ImU32 colour) {
    caption(caption_text);
    ImGui::PushFont(font(Family::Monospace, 13.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    ImGui::TextUnformatted(value.c_str());
    ImGui::PopStyleColor();
    ImGui::PopFont();
    add_space(10.0f);
}

void paint_window_background(ImDrawList* painter, ImVec2 min, ImVec2 max) {
    gradient_rect(painter, min, max, BG_TOP, BG);
}

// An open text entry takes precedence over a focused knob. Zero stands for none in both ids.
KeyboardNeed keyboard_need() {
    const KitContext& k = kit();
    if (k.editing_field != 0) return KeyboardNeed::Text;
    return k.focused_knob != 0 ? KeyboardNeed::Navigation : KeyboardNeed::Nothing;
}

}  // namespace tarnwick::ui
