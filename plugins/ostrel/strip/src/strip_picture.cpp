#include "ostrel/strip/strip_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "ostrel/ui/editor_facts.h"
#include "pixel_font.h"
#include "tarnwick/ui/colours.h"

namespace ostrel::strip {
namespace {

namespace colours = tarnwick::ui::colours;

constexpr std::uint32_t opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

/// Fills the rectangle [x0, x1) x [y0, y1), clipped to the picture.
void fill(const Pixels& p, int x0, int y0, int x1, int y1, std::uint32_t colour) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, static_cast<int>(p.width));
    y1 = std::min(y1, static_cast<int>(p.height));
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = p.data + static_cast<std::size_t>(y) * p.stride_pixels;
        std::fill(row + x0, row + std::max(x0, x1), colour);
    }
}

/// `text` at (x, y), each font pixel `scale` pixels square, on a backing
/// one font pixel wider all round.
void draw_text(const Pixels& p, const char* text, int x, int y, int scale, std::uint32_t colour) {
    int length = 0;
    while (text[length] != '\0')
        ++length;
    const int advance = (GLYPH_WIDTH + 1) * scale;
    fill(p, x - scale, y - scale, x + length * advance, y + (GLYPH_HEIGHT + 1) * scale,
         opaque(colours::WELL));
    for (int i = 0; i < length; ++i) {
        const Glyph g = glyph(text[i]);
        for (int row = 0; row < GLYPH_HEIGHT; ++row) {
            for (int column = 0; column < GLYPH_WIDTH; ++column) {
                if ((g[static_cast<std::size_t>(row)] >> (GLYPH_WIDTH - 1 - column) & 1) == 0) {
                    continue;
                }
                const int px = x + i * advance + column * scale;
                const int py = y + row * scale;
                fill(p, px, py, px + scale, py + scale, colour);
            }
        }
    }
}

/// How much of a height a reading fills: 0 to 1.
float top_fraction(const StripReading& r) {
    const float db = std::max(r.top_clip_db, 0.0f);
    return db / (db + TOP_CLIP_HALF_HEIGHT_DB);
}
float low_end_fraction(const StripReading& r) {
    if (!r.low_end_known) return 0.0f;
    return std::clamp((r.low_end_change_db - LOW_END_FLOOR_DB) / -LOW_END_FLOOR_DB, 0.0f, 1.0f);
}

int rows_of(float fraction, int height) {
    return static_cast<int>(std::lround(fraction * static_cast<float>(height)));
}

}  // namespace

std::uint32_t picture_height(std::uint32_t width, std::uint32_t max_height) {
    const std::uint32_t wanted = std::clamp<std::uint32_t>(width / 2, 16, 80);
    return std::min(wanted, max_height);
}

void draw_strip(const StripHistory& history, const Pixels& p) {
    const int width = static_cast<int>(p.width);
    const int height = static_cast<int>(p.height);
    fill(p, 0, 0, width, height, opaque(colours::WELL));
    if (width <= 0 || height <= 0) return;
    // The top's history above, the low end's below a one-pixel rule.
    const int top_height =
        std::max(1, static_cast<int>(std::lround(0.62f * static_cast<float>(height))));
    const int low_top = std::min(top_height + 1, height);
    const int low_height = height - low_top;
    fill(p, 0, top_height, width, low_top, opaque(colours::OUTLINE));
    const int length = static_cast<int>(StripHistory::LENGTH);
    for (int x = 0; x < width; ++x) {
        const int entry = length - width + x;  // one record per column, newest at the right
        if (entry < 0) continue;
        const StripReading& r = history.entries[static_cast<std::size_t>(entry)];
        fill(p, x, 0, x + 1, rows_of(top_fraction(r), top_height), opaque(colours::ACCENT));
        fill(p, x, height - rows_of(low_end_fraction(r), low_height), x + 1, height,
             opaque(ui::SUB_RGB));
    }
    // The newest reading, where there is room for it.
    const StripReading& newest = history.newest();
    const int scale = height >= 56 ? 2 : 1;
    if (newest.top_clip_db > 0.0f && top_height >= (GLYPH_HEIGHT + 3) * scale) {
        // Whatever the process's locale: a point, one decimal.
        char text[24] = "-";
        const auto written = std::to_chars(text + 1, text + sizeof text - 3, newest.top_clip_db,
                                           std::chars_format::fixed, 1);
        std::memcpy(written.ptr, "dB", 3);
        draw_text(p, text, 2 * scale, 2 * scale, scale, opaque(colours::TEXT));
    }
}

}  // namespace ostrel::strip
