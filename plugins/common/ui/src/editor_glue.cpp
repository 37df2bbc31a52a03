#include "tarnwick/ui/editor_glue.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/widgets.h"

namespace tarnwick::ui {

WindowSize to_pixels(WindowSize logical, float scale) {
    const auto px = [scale](std::uint32_t v) {
        const double pixels = std::round(static_cast<double>(v) * static_cast<double>(scale));
        return static_cast<std::uint32_t>(std::clamp(pixels, 0.0, double{MAX_EDITOR_SIDE}));
    };
    return {px(logical.width), px(logical.height)};
}

bool EditorGlue::set_scale_factor(float factor) {
    if (window_.showing.load()) return false;
    return change_scale_factor(factor);
}

bool EditorGlue::change_scale_factor(float factor) {
    if (!usable_scale_factor(factor)) return false;
    scale_ = factor;
    return true;
}

WindowSize EditorGlue::current_size() const {
    WindowSize pending{};
    if (window_.peek_requested_size(pending)) return pending;
    return window_.size();
}

bool EditorGlue::apply_pending_resize(const std::function<bool(WindowSize)>& ask_host,
                                      const std::function<void(WindowSize)>& resize_window) {
    WindowSize requested{};
    if (!window_.take_requested_size(requested)) return false;
    if (!ask_host(to_pixels(requested, scale_))) return false;
    resize_window(requested);
    const WindowSize before = window_.size();
    window_.set_size(requested);
    return requested.width != before.width || requested.height != before.height;
}

void EditorGlue::show_resizable_area(const std::function<void()>& content) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    // The family's background is painted once, below: a flat fill under it
    // would cost a software renderer a whole window of pixels per frame.
    constexpr ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
        ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBackground;
    ImGui::Begin("##editor", nullptr, flags);
    ImGui::PopStyleVar(3);
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    paint_window_background(window->DrawList, window->Rect().Min, window->Rect().Max);
    content();
    resize_corner();
    ImGui::End();
}

void EditorGlue::resize_corner() {
    const ImGuiIO& io = ImGui::GetIO();
    const ImVec2 window_min = ImGui::GetWindowPos();
    const ImVec2 corner_max(window_min.x + io.DisplaySize.x, window_min.y + io.DisplaySize.y);
    const ImVec2 corner_min(corner_max.x - RESIZE_CORNER_SIZE, corner_max.y - RESIZE_CORNER_SIZE);
    ImGui::SetCursorScreenPos(corner_min);
    ImGui::InvisibleButton("##resize_corner", ImVec2(RESIZE_CORNER_SIZE, RESIZE_CORNER_SIZE));
    kit().item_rects["resize corner"] = ImRect(corner_min, corner_max);
    const bool hovered = ImGui::IsItemHovered();
    const bool active = ImGui::IsItemActive();
    if (active && ImGui::IsMousePosValid()) {
        const auto side = [](float v, std::uint32_t floor) {
            const double rounded = std::round(static_cast<double>(v));
            return std::max(static_cast<std::uint32_t>(std::max(rounded, 0.0)), floor);
        };
        const WindowSize desired{
            side(io.MousePos.x - window_min.x + 6.0f, window_.min_size().width),
            side(io.MousePos.y - window_min.y + 6.0f, window_.min_size().height)};
        window_.request_size(desired);
    }
    if (hovered || active) ImGui::SetMouseCursor(ImGuiMouseCursor_ResizeNWSE);

    // The grip: three diagonal strokes in the corner's interaction colour.
    const ImU32 colour = active ? FOREGROUND_ACTIVE : hovered ? FOREGROUND_HOVERED : TEXT;
    const float width = active ? 2.0f : hovered ? 1.5f : 1.0f;
    const float x = std::round(corner_max.x - 2.0f);
    const float y = std::round(corner_max.y - 2.0f);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    for (float w = 2.0f; w <= RESIZE_CORNER_SIZE; w += 4.0f) {
        painter->AddLine(ImVec2(x - w, y), ImVec2(x, y - w), colour, width);
    }
}

}  // namespace tarnwick::ui
