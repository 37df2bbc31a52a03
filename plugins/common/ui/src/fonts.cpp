#include "tarnwick/ui/fonts.h"

#include <cmath>

#include "tarnwick/ui/kit_context.h"

extern const unsigned char roboto_condensed_regular[];
extern const std::size_t roboto_condensed_regular_size;
extern const unsigned char roboto_condensed_medium[];
extern const std::size_t roboto_condensed_medium_size;
extern const unsigned char hack_regular[];
extern const std::size_t hack_regular_size;

namespace tarnwick::ui {
namespace {

/// Latin-1 plus the symbols the texts use: em dash, minus sign, infinity.
const ImWchar TEXT_RANGES[] = {0x0020, 0x00FF, 0x2014, 0x2014, 0x2212, 0x2212, 0x221E, 0x221E, 0};

struct Face {
    const unsigned char* data;
    std::size_t size;
};

ImFont* add_face(ImFontAtlas& atlas, Face face, float pixels, Face fallback) {
    ImFontConfig config;
    // The data is static: the atlas must neither copy nor free it.
    config.FontDataOwnedByAtlas = false;
    config.OversampleH = 2;
    config.OversampleV = 1;
    ImFont* font =
        atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(face.data),
                                   static_cast<int>(face.size), pixels, &config, TEXT_RANGES);
    // Glyphs the first face lacks come from the fallback face.
    ImFontConfig merge = config;
    merge.MergeMode = true;
    atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(fallback.data),
                               static_cast<int>(fallback.size), pixels, &merge, TEXT_RANGES);
    return font;
}

}  // namespace

ImFont* FontSet::find(Family family, float size) const {
    ImFont* best = nullptr;
    float best_distance = 1e9f;
    for (const Entry& e : entries) {
        if (e.family != family) continue;
        const float d = std::fabs(e.size - size);
        if (d < best_distance) {
            best = e.font;
            best_distance = d;
        }
    }
    return best != nullptr ? best : ImGui::GetFont();
}

FontSet build_fonts(ImFontAtlas& atlas, float scale) {
    const Face regular{roboto_condensed_regular, roboto_condensed_regular_size};
    const Face medium{roboto_condensed_medium, roboto_condensed_medium_size};
    const Face hack{hack_regular, hack_regular_size};
    FontSet set;
    // The first font added is ImGui's default: the 16-point body text.
    for (float size : {16.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f, 14.0f, 18.0f}) {
        set.entries.push_back(
            {Family::Proportional, size, add_face(atlas, regular, size * scale, hack)});
    }
    for (float size : {26.0f, 44.0f}) {
        set.entries.push_back(
            {Family::Medium, size, add_face(atlas, medium, size * scale, regular)});
    }
    for (float size : {12.0f, 13.0f}) {
        set.entries.push_back(
            {Family::Monospace, size, add_face(atlas, hack, size * scale, regular)});
    }
    return set;
}

const FontSet& current_fonts() {
    return kit().fonts;
}

KitContext& kit() {
    auto* k = static_cast<KitContext*>(ImGui::GetIO().UserData);
    IM_ASSERT(k != nullptr && "attach_kit has not run on this context");
    return *k;
}

ImFont* font(Family family, float size) {
    return current_fonts().find(family, size);
}

}  // namespace tarnwick::ui
