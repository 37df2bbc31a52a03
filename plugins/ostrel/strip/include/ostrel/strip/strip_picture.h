#pragma once

// The small live picture a host shows in its mixer strip (Ardour's inline
// display): how hard the top was clipped over the last seconds, hanging
// from the top edge in the accent colour with the newest reading as a
// number, and how much the low end changed, rising from the bottom in the
// sub's colour. Drawn into plain 32-bit pixels by this code alone: no
// graphics library, usable on any thread.

#include <cstdint>

#include "ostrel/instance/host_readings.h"

namespace ostrel::strip {

/// Pixels as 0xAARRGGBB words in native byte order (Cairo's ARGB32), row
/// after row `stride_pixels` apart. The picture is opaque.
struct Pixels {
    std::uint32_t* data;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t stride_pixels;
};

/// The height the picture takes for a strip `width` pixels wide when the
/// host offers at most `max_height`: half the width, kept between 16 and
/// 80 pixels and within what is offered.
std::uint32_t picture_height(std::uint32_t width, std::uint32_t max_height);

/// The scales of the two histories: the top's clipping fills half its
/// height at 6 dB and approaches the whole as it grows (a light clip and a
/// crushed top both read), the low end's change fills its height linearly
/// from -60 dB to 0 dB.
inline constexpr float TOP_CLIP_HALF_HEIGHT_DB = 6.0f;
inline constexpr float LOW_END_FLOOR_DB = -60.0f;

/// Draws the history into every pixel of `pixels`, newest at the right.
void draw_strip(const StripHistory& history, const Pixels& pixels);

}  // namespace ostrel::strip
