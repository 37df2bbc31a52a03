#include "ostrel/ui/draw_editor.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "ostrel/ui/texts.h"
#include "tarnwick/ui/fonts.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/shapes.h"
#include "tarnwick/ui/widgets.h"

namespace ostrel::ui {
namespace {

constexpr float PANEL_MARGIN = 14.0f;
constexpr float PANEL_STROKE = 1.0f;
constexpr float PANEL_INSET = PANEL_MARGIN + PANEL_STROKE;
constexpr ImU32 PANEL_TOP = tarnwick::ui::rgb(0x222429);
constexpr ImU32 PANEL_BOTTOM = tarnwick::ui::rgb(0x191B1F);
constexpr ImU32 PANEL_HIGHLIGHT = IM_COL32(255, 255, 255, 16);
/// The title's font size, which the accent bar beside it matches in height.
constexpr float TITLE_SIZE = 26.0f;
/// Below the help line.
constexpr float BOTTOM_MARGIN = 10.0f;
/// The scope's smallest height (the status panel sets its own).
constexpr float SCOPE_MIN_HEIGHT = 120.0f;
/// What lies below the displays before a frame measured it (one line of help).
constexpr float BELOW_DISPLAYS_AT_FIRST = 196.0f;

/// `v` moved to the nearest whole physical pixel, so 1-point strokes drawn
/// half a point inside it cover whole pixel rows.
float snap_to_pixel(float v) {
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    return scale > 0.0f ? std::round(v * scale) / scale : v;
}

/// A 1-point stroke inside [min, max] from filled strips: unlike anti-aliased
/// lines they cover whole pixel rows when the edges lie on pixels.
void crisp_frame(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour) {
    painter->AddRectFilled(min, ImVec2(max.x, min.y + 1.0f), colour);
    painter->AddRectFilled(ImVec2(min.x, max.y - 1.0f), max, colour);
    painter->AddRectFilled(ImVec2(min.x, min.y + 1.0f), ImVec2(min.x + 1.0f, max.y - 1.0f), colour);
    painter->AddRectFilled(ImVec2(max.x - 1.0f, min.y + 1.0f), ImVec2(max.x, max.y - 1.0f), colour);
}

/// A horizontal line across the available width with 6 points of spacing.
void separator() {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::Dummy(ImVec2(width, 6.0f));
    const float y = snap_to_pixel(at.y + 2.5f);
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, y), ImVec2(at.x + width, y + 1.0f),
                                              tarnwick::ui::OUTLINE);
}

}  // namespace

ImRect panel(const std::function<void(float)>& contents) {
    ImDrawList* painter = ImGui::GetWindowDrawList();
    // The fill goes into a channel behind the frame and the contents.
    painter->ChannelsSplit(2);
    painter->ChannelsSetCurrent(1);
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const ImVec2 outer_min(snap_to_pixel(cursor.x), snap_to_pixel(cursor.y));
    const float content_width =
        ImGui::GetContentRegionAvail().x - (outer_min.x - cursor.x) - 2.0f * PANEL_INSET;
    ImGui::SetCursorScreenPos(ImVec2(outer_min.x + PANEL_INSET, outer_min.y + PANEL_INSET));
    ImGui::BeginGroup();
    contents(content_width);
    ImGui::EndGroup();
    const ImVec2 content_max = ImGui::GetItemRectMax();
    const ImRect r(outer_min, ImVec2(snap_to_pixel(content_max.x + PANEL_INSET),
                                     snap_to_pixel(content_max.y + PANEL_INSET)));
    static_assert(PANEL_STROKE == 1.0f, "crisp_frame draws 1-point strokes");
    crisp_frame(painter, r.Min, r.Max, tarnwick::ui::OUTLINE);
    painter->AddRectFilled(ImVec2(r.Min.x + 1.0f, r.Min.y + 1.0f),
                           ImVec2(r.Max.x - 1.0f, r.Min.y + 2.0f), PANEL_HIGHLIGHT);
    painter->ChannelsSetCurrent(0);
    if (!ImGui::GetCurrentWindow()->SkipItems) {
        tarnwick::ui::gradient_rect(painter, r.Min, r.Max, PANEL_TOP, PANEL_BOTTOM);
    }
    painter->ChannelsMerge();
    // Leave the layout cursor after the whole panel.
    ImGui::SetCursorScreenPos(outer_min);
    ImGui::Dummy(r.GetSize());
    return r;
}

void header_row(ControlValues& values, EditorState& state) {
    using namespace tarnwick::ui;
    const ImVec2 row_min = ImGui::GetCursorScreenPos();
    const float row_height = std::max(ImGui::GetFrameHeight(), TITLE_SIZE * 1.2f);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    const auto centred_y = [&](float h) { return row_min.y + (row_height - h) * 0.5f; };

    // The accent bar, the title and the subtitle, left to right.
    float x = row_min.x;
    painter->AddRectFilled(ImVec2(x, centred_y(TITLE_SIZE)),
                           ImVec2(x + 4.0f, centred_y(TITLE_SIZE) + TITLE_SIZE), ACCENT, 1.0f);
    x += 4.0f + spacing;
    ImFont* title_font = font(Family::Medium, TITLE_SIZE);
    const ImVec2 title_size = title_font->CalcTextSizeA(TITLE_SIZE, 1e9f, 0.0f, texts::TITLE);
    painter->AddText(title_font, TITLE_SIZE, ImVec2(x, centred_y(title_size.y)), TEXT,
                     texts::TITLE);
    x += title_size.x + spacing;
    ImFont* sub_font = font(Family::Proportional, 12.0f);
    const ImVec2 sub_size = sub_font->CalcTextSizeA(12.0f, 1e9f, 0.0f, texts::SUBTITLE);
    painter->AddText(sub_font, 12.0f, ImVec2(x, centred_y(sub_size.y)), TEXT_DIM, texts::SUBTITLE);

    // The rest of the row, from the right edge leftwards.
    const float right_edge = row_min.x + ImGui::GetContentRegionAvail().x;
    bool bypass = values.bypass();
    listen_selector(bypass, state.listen_mode, right_edge, row_min.y, row_height);
    values[BYPASS] = bypass ? 1.0f : 0.0f;
    ImGui::SetCursorScreenPos(row_min);
    ImGui::Dummy(ImVec2(ImGui::GetContentRegionAvail().x, row_height));
}

void draw_editor(ControlValues& values, EditorState& state) {
    using namespace tarnwick::ui;
    state.hint = DEFAULT_HINT;
    const ImGuiIO& io = ImGui::GetIO();
    state.pointer_down = false;
    for (bool down : io.MouseDown)
        state.pointer_down = state.pointer_down || down;

    add_space(2.0f);
    header_row(values, state);
    add_space(6.0f);

    // The displays take the height the rest leaves (the rest as last drawn:
    // its height does not follow the window's), the scope at least its
    // smallest, the status panel at least what its readings need.
    const float spacing = ImGui::GetStyle().ItemSpacing.y;
    const float displays_top = ImGui::GetCursorScreenPos().y;
    const float window_bottom = ImGui::GetWindowPos().y + ImGui::GetWindowSize().y;
    const float below =
        state.below_displays_height > 0.0f ? state.below_displays_height : BELOW_DISPLAYS_AT_FIRST;
    const float room =
        window_bottom - BOTTOM_MARGIN - below - 6.0f - spacing - 2.0f * PANEL_INSET - displays_top;
    const float displays_height = std::max(room, SCOPE_MIN_HEIGHT);

    const MeterSnapshot snapshot = state.snapshot;
    float used = displays_height;
    panel([&](float) { used = status_panel(values, snapshot, displays_height); });
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x + 4.0f);
    panel([&](float width) { scope_panel(width, used, values, snapshot); });
    add_space(6.0f);

    const float below_top = ImGui::GetCursorScreenPos().y;
    panel([&](float width) { knob_panel(width, values, state); });
    separator();

    ImGui::PushFont(font(Family::Proportional, 16.0f));
    ImGui::PushStyleColor(ImGuiCol_Text, TEXT_DIM);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(state.hint.c_str());
    kit().item_rects["help"] = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    // At a fractional scale the positions round to whole points, so the
    // height measured can alternate by a point from frame to frame: then the
    // larger stays, and the layout settles.
    const float measured = ImGui::GetItemRectMax().y - below_top;
    const float last = state.below_displays_height;
    state.below_displays_height =
        last > 0.0f && std::abs(measured - last) <= 1.0f ? std::max(measured, last) : measured;
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

}  // namespace ostrel::ui
