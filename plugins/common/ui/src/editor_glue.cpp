#include "tarnwick/ui/editor_glue.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <limits>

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

ImVec2 display_size_of(WindowSize pixels, float scale) {
    const auto side = [scale](std::uint32_t px) {
        const auto want = static_cast<int>(px);
        float points = static_cast<float>(px) / scale;
        // The renderers' own single-precision product, truncated.
        while (static_cast<int>(points * scale) < want)
            points = std::nextafter(points, std::numeric_limits<float>::infinity());
        while (points > 0.0f && static_cast<int>(points * scale) > want)
            points = std::nextafter(points, 0.0f);
        return points;
    };
    return {side(pixels.width), side(pixels.height)};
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
    // The layout takes the logical size (the display, in whole pixels, lies
    // within a fraction of a point of it at a fractional scale).
    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(ImVec2(std::round(io.DisplaySize.x), std::round(io.DisplaySize.y)));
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
    // Edge to edge: over every pixel of the display.
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(ImVec2(0.0f, 0.0f), io.DisplaySize, false);
    paint_window_background(painter, ImVec2(0.0f, 0.0f), io.DisplaySize);
    painter->PopClipRect();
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
    // The size follows the pointer's way from where it was pressed: a press
    // and release in place changes nothing, and each new size is asked once.
    if (ImGui::IsItemActivated()) {
        drag_from_ = io.MousePos;
        drag_size_ = window_.size();
    }
    if (active && ImGui::IsMousePosValid()) {
        const auto side = [](std::uint32_t from, float moved, std::uint32_t floor) {
            const double rounded =
                std::round(static_cast<double>(from) + static_cast<double>(moved));
            return std::max(static_cast<std::uint32_t>(std::max(rounded, 0.0)), floor);
        };
        const WindowSize desired{
            side(drag_size_.width, io.MousePos.x - drag_from_.x, window_.min_size().width),
            side(drag_size_.height, io.MousePos.y - drag_from_.y, window_.min_size().height)};
        const WindowSize now = current_size();
        if (desired.width != now.width || desired.height != now.height)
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
