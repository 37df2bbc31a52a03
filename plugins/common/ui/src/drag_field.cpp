// The numeric drag field under a knob: shows the value with its unit, changes
// it by 0.1 per point of drag (right and up raise it), and turns into a text
// entry on a click; typed values apply while typing.

#include <imgui_internal.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/text_format.h"
#include "tarnwick/ui/widgets.h"

namespace tarnwick::ui {
namespace {

bool parse_number(const char* text, float& out) {
    const char* first = text;
    while (*first == ' ')
        ++first;
    if (*first == '+') ++first;
    const char* last = first + std::strlen(first);
    while (last > first && last[-1] == ' ')
        --last;
    if (first == last) return false;
    float v = 0.0f;
    const auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc{} || ptr != last || v != v) return false;
    out = v;
    return true;
}

}  // namespace

void drag_field(const char* id_text, float& value, Range range, const char* unit) {
    KitContext& k = kit();
    ImGuiIO& io = ImGui::GetIO();
    ImGui::PushID(id_text);
    const ImGuiID id = ImGui::GetID("value");
    value = std::clamp(value, range.min, range.max);
    const std::string shown = format_fixed(value, 1) + unit;
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text_size = ImGui::CalcTextSize(shown.c_str());
    const ImVec2 size(text_size.x + style.FramePadding.x * 2.0f,
                      text_size.y + style.FramePadding.y * 2.0f);
    const float avail = ImGui::GetContentRegionAvail().x;

    if (k.editing_field == id) {
        const float width = std::max(size.x, 60.0f);
        if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - width) * 0.5f);
        ImGui::SetNextItemWidth(width);
        if (ImGui::IsWindowAppearing() || !ImGui::IsAnyItemActive()) ImGui::SetKeyboardFocusHere();
        const bool changed = ImGui::InputText("##edit", k.edit_buffer, sizeof k.edit_buffer,
                                              ImGuiInputTextFlags_AutoSelectAll);
        float typed = 0.0f;
        if (changed && parse_number(k.edit_buffer, typed)) {
            value = std::clamp(typed, range.min, range.max);
        }
        if (ImGui::IsItemDeactivated()) k.editing_field = 0;
    } else {
        if (avail > size.x) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - size.x) * 0.5f);
        ImGui::InvisibleButton("value", size, ImGuiButtonFlags_MouseButtonLeft);
        const bool hovered = ImGui::IsItemHovered();
        const bool active = ImGui::IsItemActive();
        if (active && !ImGui::IsItemActivated()) {
            const float delta = io.MouseDelta.x - io.MouseDelta.y;
            if (delta != 0.0f) value = std::clamp(value + 0.1f * delta, range.min, range.max);
        }
        if (ImGui::IsItemDeactivated() &&
            ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f).x == 0.0f &&
            ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f).y == 0.0f) {
            // A click without movement: type a number.
            const std::string plain = format_fixed(value, 1);
            std::snprintf(k.edit_buffer, sizeof k.edit_buffer, "%s", plain.c_str());
            k.editing_field = id;
        }
        const ImVec2 min = ImGui::GetItemRectMin();
        const ImVec2 max = ImGui::GetItemRectMax();
        const ImU32 fill = ImGui::GetColorU32(active    ? ImGuiCol_FrameBgActive
                                              : hovered ? ImGuiCol_FrameBgHovered
                                                        : ImGuiCol_FrameBg);
        const ImU32 border = active    ? ImGui::GetColorU32(ImGuiCol_SeparatorActive)
                             : hovered ? ImGui::GetColorU32(ImGuiCol_SeparatorHovered)
                                       : ImGui::GetColorU32(ImGuiCol_Border);
        ImDrawList* painter = ImGui::GetWindowDrawList();
        painter->AddRectFilled(min, max, fill, style.FrameRounding);
        painter->AddRect(min, max, border, style.FrameRounding, 0, 1.0f);
        painter->AddText(ImVec2(min.x + style.FramePadding.x, min.y + style.FramePadding.y),
                         ImGui::GetColorU32(ImGuiCol_Text), shown.c_str());
        if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeEW);
    }
    ImGui::PopID();
}

}  // namespace tarnwick::ui
