#pragma once

// The embedded typefaces and the font families built from them. Dear ImGui
// bakes each font at a fixed size, so every (family, size) the editors use is
// baked once per window opening, at the window's scale for crisp text.

#include <imgui.h>

#include <vector>

namespace tarnwick::ui {

enum class Family { Proportional, Medium, Monospace };

/// Sizes in points the family's editors use; anything else picks the nearest.
struct FontSet {
    struct Entry {
        Family family;
        float size;
        ImFont* font;
    };
    std::vector<Entry> entries;

    ImFont* find(Family family, float size) const;
};

/// Adds every family at every size to `atlas`, baked at `scale` pixels per point.
FontSet build_fonts(ImFontAtlas& atlas, float scale);

/// The font set installed in the current context.
const FontSet& current_fonts();
/// The baked font of (family, size) in the current context.
ImFont* font(Family family, float size);

}  // namespace tarnwick::ui
