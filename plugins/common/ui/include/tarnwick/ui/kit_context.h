#pragma once

// What the kit keeps per toolkit context: the baked fonts and the little
// per-widget memory that Dear ImGui does not keep for us (knob focus, a
// pending double-click, the numeric field being typed into).

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <unordered_map>

#include "tarnwick/ui/fonts.h"

namespace tarnwick::ui {

struct KitContext {
    FontSet fonts;
    ImGuiID focused_knob = 0;
    ImGuiID pending_double_click = 0;
    ImGuiID editing_field = 0;
    char edit_buffer[64] = {};
    /// Where named items were drawn in the last frame (for tests and tools).
    std::unordered_map<std::string, ImRect> item_rects;
};

/// The kit context of the current ImGui context; attach_kit must have run.
KitContext& kit();

/// What the editor needs of the keyboard: nothing (keys belong to the host),
/// a focused knob's keys (arrows, Tab, Shift), or every key (a number being typed).
enum class KeyboardNeed { Nothing, Navigation, Text };

/// The current context's need, after its last frame.
KeyboardNeed keyboard_need();

}  // namespace tarnwick::ui
