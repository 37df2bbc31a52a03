#pragma once

// Meshes and point lists the kit's widgets and the editors paint with.

#include <imgui.h>

#include <array>

namespace tarnwick::ui {

inline constexpr int ARC_POINT_COUNT = 65;
/// Knob dial geometry: the arc starts at the lower left and sweeps 270 degrees
/// clockwise over the top.
inline constexpr float KNOB_START_ANGLE = 2.3561945f;
inline constexpr float KNOB_SWEEP = 4.712389f;

/// The 65 points from `start` to start + t * sweep on the circle of radius
/// (radius - 1.5) around `centre`.
std::array<ImVec2, ARC_POINT_COUNT> arc_points(ImVec2 centre, float radius, float start,
                                               float sweep, float t);

/// An opaque rounded fill whose inside is marked as such: after the rounded
/// shape, its inside again as a plain rectangle of the same colour. The
/// pixels stay as they were; a window layer that redraws only part of a
/// frame knows plain opaque rectangles and skips what lies beneath them.
void opaque_rounded_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 colour, float rounding);

/// A vertical gradient over `rect` (colours used as given, alpha included).
void gradient_rect(ImDrawList* painter, ImVec2 min, ImVec2 max, ImU32 top, ImU32 bottom);

/// An opaque disc with a vertical gradient: a 48-triangle fan of 50 vertices.
void gradient_disc(ImDrawList* painter, ImVec2 centre, float radius, ImU32 top, ImU32 bottom);

/// The disc's colour at height t (0 top, 1 bottom): each channel rounded to
/// nearest (halves away from zero), alpha always opaque.
ImU32 gradient_mix(ImU32 top, ImU32 bottom, float t);

}  // namespace tarnwick::ui
