#pragma once

// The glue between a family editor and its window: scale factor rules, the
// host-facing size, the resize corner and its grip, and the central panel that
// the editor draws into. Runs on the GUI thread inside a Dear ImGui frame.

#include <imgui.h>

#include <cstdint>
#include <functional>

#include "tarnwick/ui/editor_window_state.h"

namespace tarnwick::ui {

inline constexpr float RESIZE_CORNER_SIZE = 12.0f;

/// Physical pixels for a logical size, each side rounded to the nearest pixel
/// and kept within MAX_EDITOR_SIDE.
WindowSize to_pixels(WindowSize logical, float scale);

/// The display size the toolkit draws a window of `pixels` at `scale` with:
/// its size in points, fractional where the pixels do not divide by the
/// scale, so that the renderers (which truncate the display size times the
/// scale) fill every pixel of the window, edge to edge.
ImVec2 display_size_of(WindowSize pixels, float scale);

class EditorGlue {
  public:
    explicit EditorGlue(EditorWindowState& window_state) : window_(window_state) {}

    /// Refused while the window shows; takes effect at the next opening.
    bool set_scale_factor(float factor);
    /// Also while the window shows (its owner then redraws it at the factor).
    bool change_scale_factor(float factor);
    float scale_factor() const { return scale_; }

    /// The pending corner request if any, else the current size (logical).
    WindowSize current_size() const;

    /// A frame's pending corner request goes to the host; on consent the
    /// window is resized and the size kept (true when the kept size changed).
    /// The request is consumed either way.
    bool apply_pending_resize(const std::function<bool(WindowSize pixels)>& ask_host,
                              const std::function<void(WindowSize logical)>& resize_window);

    /// The whole-window panel with the editor's content and the resize corner
    /// on top of it.
    void show_resizable_area(const std::function<void()>& content);

  private:
    void resize_corner();

    EditorWindowState& window_;
    float scale_ = 1.0f;
    // A corner drag: where the pointer was pressed and the size then.
    ImVec2 drag_from_{};
    WindowSize drag_size_{};
};

}  // namespace tarnwick::ui
