// The numeric drag field under a knob: shows the value with its unit, changes
// it by 0.1 per point of drag (right and up raise it), and turns into a text
// entry on a click. What was typed applies once, when it is finished (Return,
// or a click elsewhere): the whole text by the entry's rule, or nothing when
// it does not read as a value; Escape keeps the value as it was.

#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/text_format.h"
#include "tarnwick/ui/widgets.h"

namespace tarnwick::ui {

void drag_field(const char* id_text, float& value, Range range, const char* unit,
                const ValueEntry& entry) {
    KitContext& k = kit();
    ImGuiIO& io = ImGui::GetIO();
    ImGui::PushID(id_text);
    const ImGuiID id = ImGui::GetID("value");
    value = range.clamp(value);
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
        const bool entered = ImGui::InputText(
            "##edit", k.edit_buffer, sizeof k.edit_buffer,
            ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
        const bool left = ImGui::IsItemDeactivated();
        const bool escaped =
            left && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        if (entered || (left && !escaped)) {
            if (const std::optional<float> typed = entry.parse(entry.context, k.edit_buffer))
                value = range.clamp(*typed);
        }
        if (entered || left) k.editing_field = 0;
    } else {
        if (avail > size.x) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + (avail - size.x) * 0.5f);
        ImGui::InvisibleButton("value", size, ImGuiButtonFlags_MouseButtonLeft);
        const bool hovered = ImGui::IsItemHovered();
        const bool active = ImGui::IsItemActive();
        if (active && !ImGui::IsItemActivated()) {
            const float delta = io.MouseDelta.x - io.MouseDelta.y;
            if (delta != 0.0f) value = range.clamp(value + 0.1f * delta);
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
