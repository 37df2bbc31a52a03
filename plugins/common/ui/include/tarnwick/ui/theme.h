#pragma once

// The family's look: embedded fonts and the dark style, installed into a
// freshly created Dear ImGui context before its first frame.

#include <imgui.h>

namespace tarnwick::ui {

/// Installs fonts (baked at `scale` pixels per point) and the style into `ctx`.
/// Layout and drawing stay in logical points.
void install_theme(ImGuiContext* ctx, float scale = 1.0f);

/// Releases what install_theme attached to `ctx` (call before destroying it).
void uninstall_theme(ImGuiContext* ctx);

}  // namespace tarnwick::ui
