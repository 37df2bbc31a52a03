#include "tarnwick/ui/shapes.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace tarnwick::ui {
namespace {

float channel(ImU32 c, int shift) {
    return static_cast<float>((c >> shift) & 0xffu);
}

}  // namespace

std::array<ImVec2, ARC_POINT_COUNT> arc_points(ImVec2 centre, float radius, float start,
                                               float sweep, float t) {
    std::array<ImVec2, ARC_POINT_COUNT> points{};
    const float r = radius - 1.5f;
    for (int i = 0; i < ARC_POINT_COUNT; ++i) {
        const float angle = start + static_cast<float>(i) * (sweep * t) / 64.0f;
        points[static_cast<std::size_t>(i)] =
            ImVec2(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
    }
    return points;
}

ImU32 gradient_mix(ImU32 top, ImU32 bottom, float t) {
    const auto mix = [&](int shift) {
        const float a = channel(top, shift);
        const float v = std::round(a + (channel(bottom, shift) - a) * t);
        return static_cast<ImU32>(std::clamp(v, 0.0f, 255.0f));
    };
    return IM_COL32(mix(IM_COL32_R_SHIFT), mix(IM_COL32_G_SHIFT), mix(IM_COL32_B_SHIFT), 255);
}

void opaque_rounded_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour,
                         float rounding) {
    painter->AddRectFilled(min, max, colour, rounding);
    // Clear of the corners' arcs and of the anti-aliased rim (a point wide),
    // where the shape is the colour itself.
    const float inset = rounding + 1.0f;
    if ((colour & IM_COL32_A_MASK) == IM_COL32_A_MASK && max.x - min.x > 2.0f * inset &&
        max.y - min.y > 2.0f * inset) {
        painter->AddRectFilled(ImVec2(min.x + inset, min.y + inset),
                               ImVec2(max.x - inset, max.y - inset), colour);
    }
}

void gradient_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom) {
    painter->AddRectFilledMultiColor(min, max, top, top, bottom, bottom);
}

void gradient_disc(ImDrawList* painter, ImVec2 centre, float radius, ImU32 top, ImU32 bottom) {
    constexpr int kRim = 49;  // the last rim vertex repeats the first position
    const ImVec2 uv = painter->_Data->TexUvWhitePixel;
    painter->PrimReserve(48 * 3, 1 + kRim);
    const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
    painter->PrimWriteVtx(centre, uv, gradient_mix(top, bottom, 0.5f));
    for (int k = 0; k < kRim; ++k) {
        const float angle = static_cast<float>(k) * 6.2831855f / 48.0f;
        const ImVec2 p(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        const float t = (p.y - (centre.y - radius)) / (2.0f * radius);
        painter->PrimWriteVtx(p, uv, gradient_mix(top, bottom, t));
    }
    for (ImDrawIdx k = 1; k <= 48; ++k) {
        painter->PrimWriteIdx(base);
        painter->PrimWriteIdx(base + k);
        painter->PrimWriteIdx(base + k + 1);
    }
}

}  // namespace tarnwick::ui
