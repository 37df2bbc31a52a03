#pragma once

// The kit's per-context memory with the family's embedded fonts, and the dark
// style, installed into a freshly created Dear ImGui context before its first
// frame.

#include <imgui.h>

namespace tarnwick::ui {

/// Attaches the kit's per-context memory (KitContext) and the family's fonts,
/// baked at `scale` pixels per point, to a fresh `ctx`. Layout and drawing
/// stay in logical points.
void attach_kit(ImGuiContext* ctx, float scale);

/// Releases what attach_kit attached to `ctx` (call before destroying it).
void detach_kit(ImGuiContext* ctx);

/// The family's dark style.
void install_theme(ImGuiContext* ctx);

}  // namespace tarnwick::ui
