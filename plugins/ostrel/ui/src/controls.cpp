// The knobs, the listen selector and BYPASS.

#include <imgui_internal.h>

#include <algorithm>

#include "ostrel/core/param_values.h"
#include "ostrel/ui/draw_editor.h"
#include "ostrel/ui/texts.h"
#include "tarnwick/ui/fonts.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/widgets.h"

namespace ostrel::ui {
namespace {

constexpr float SELECTOR_TEXT = 13.0f;

/// A toggle-style text button of the selector; true when clicked. A selected
/// one keeps the selection fill while hovered or pressed; hover and press
/// show in its outline.
bool selectable(const texts::ListenText& item, bool selected, ImVec2 at, ImVec2 size) {
    using namespace tarnwick::ui;
    ImGui::SetCursorScreenPos(at);
    ImGui::PushStyleVar(ImGuiStyleVar_SelectableTextAlign, ImVec2(0.5f, 0.5f));
    if (selected) {
        const ImVec4 fill = ImGui::ColorConvertU32ToFloat4(SELECTION_FILL);
        ImGui::PushStyleColor(ImGuiCol_HeaderHovered, fill);
        ImGui::PushStyleColor(ImGuiCol_HeaderActive, fill);
    }
    const bool clicked = ImGui::Selectable(item.label, selected, ImGuiSelectableFlags_None, size);
    if (selected) ImGui::PopStyleColor(2);
    ImGui::PopStyleVar();
    const bool hovered = ImGui::IsItemHovered();
    const bool pressed = ImGui::IsItemActive();
    if (selected || hovered || pressed) {
        const ImU32 outline = pressed ? ACCENT : (hovered ? OUTLINE_HOVER : OUTLINE);
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f),
                                            ImVec2(max.x - 0.5f, max.y - 0.5f), outline, 0.0f, 0,
                                            1.0f);
    }
    if (hovered) ImGui::SetTooltip("%s", item.tooltip);
    tarnwick::ui::kit().item_rects[item.label] =
        ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    return clicked;
}

/// A field reads a typed value as the host's text entry does ("3 dB" too),
/// a decimal comma as the point.
tarnwick::ui::ValueEntry typed_as_the_host_reads_it(const ParamInfo& info) {
    return {[](const void* context, std::string_view text) {
                return parse_typed(*static_cast<const ParamInfo*>(context), text);
            },
            &info};
}

}  // namespace

void listen_selector(bool& bypass, ListenMode& listen_mode, float right_edge, float row_top,
                     float row_height) {
    using namespace tarnwick::ui;
    const ImGuiStyle& style = ImGui::GetStyle();
    const float spacing = style.ItemSpacing.x;
    ImGui::PushFont(font(Family::Proportional, SELECTOR_TEXT));
    const auto size_of = [&](const char* label) {
        const ImVec2 t = ImGui::CalcTextSize(label);
        return ImVec2(t.x + 2.0f * style.FramePadding.x, t.y + 2.0f * style.FramePadding.y);
    };
    float x = right_edge;
    const auto place = [&](ImVec2 size) {
        x -= size.x;
        const ImVec2 at(x, row_top + (row_height - size.y) * 0.5f);
        x -= spacing;
        return at;
    };

    // Right to left: BYPASS, a separator, DELTA, PLAIN, OSTREL, the caption.
    const bool bypass_before = bypass;
    const ImVec2 bypass_size = size_of(texts::BYPASS.label);
    if (selectable(texts::BYPASS, bypass_before, place(bypass_size), bypass_size)) {
        bypass = !bypass_before;
    }
    const ImVec2 separator_at = place(ImVec2(6.0f, row_height));
    ImGui::GetWindowDrawList()->AddLine(ImVec2(separator_at.x + 3.0f, row_top),
                                        ImVec2(separator_at.x + 3.0f, row_top + row_height),
                                        OUTLINE, 1.0f);
    const std::pair<const texts::ListenText*, ListenMode> modes[] = {
        {&texts::LISTEN_DELTA, ListenMode::Delta},
        {&texts::LISTEN_PLAIN, ListenMode::Plain},
        {&texts::LISTEN_OSTREL, ListenMode::Normal},
    };
    for (const auto& [item, mode] : modes) {
        const ImVec2 size = size_of(item->label);
        if (selectable(*item, listen_mode == mode, place(size), size)) listen_mode = mode;
    }
    ImGui::PopFont();
    ImFont* caption_font = font(Family::Proportional, 11.0f);
    const ImVec2 caption_size = caption_font->CalcTextSizeA(11.0f, 1e9f, 0.0f, "LISTEN");
    const ImVec2 caption_at = place(caption_size);
    ImGui::GetWindowDrawList()->AddText(caption_font, 11.0f, caption_at, TEXT_DIM, "LISTEN");
}

void knob_panel(float content_width, ControlValues& values, EditorState& state) {
    using namespace tarnwick::ui;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding,
                        ImVec2(ImGui::GetStyle().ItemSpacing.x * 0.5f, 0));
    constexpr ImGuiTableFlags flags =
        ImGuiTableFlags_SizingStretchSame | ImGuiTableFlags_NoPadOuterX;
    constexpr int columns = static_cast<int>(std::size(texts::KNOBS));
    if (ImGui::BeginTable("knobs", columns, flags, ImVec2(content_width, 0.0f))) {
        for (const texts::KnobText& k : texts::KNOBS) {
            ImGui::TableNextColumn();
            const ParamInfo& p = PARAMS[k.param];
            const KnobResponse r = knob(p.name, values[k.param], {p.min, p.max}, p.default_value,
                                        p.unit, typed_as_the_host_reads_it(p), 72.0f, ACCENT);
            // Left to right: the one further right wins.
            if (r.hovered || r.focused) state.hint = k.description;
            if (r.menu_requested) {
                const ImVec2 at = ImGui::GetIO().MousePos;
                state.menu_request = MenuRequest{k.param, at.x, at.y};
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

}  // namespace ostrel::ui
