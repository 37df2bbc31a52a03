#pragma once

// Which pixels of a toolkit frame can differ from the frame drawn before it.
// The framebuffer is cut into tiles; each tile keeps one number for the
// triangles that can touch it, in drawing order, with their vertices, clip
// and texture. A tile whose number is unchanged receives the same fragments
// in the same order, so its pixels come out as they already are: only the
// other tiles need drawing again.

#include <imgui.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace tarnwick::ui {

/// Physical pixels [x0, x1) x [y0, y1), the top row first.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool empty() const { return x1 <= x0 || y1 <= y0; }
    PixelRect intersection(const PixelRect& o) const {
        return {x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1,
                y1 < o.y1 ? y1 : o.y1};
    }
    /// Whether the two share a pixel.
    bool meets(const PixelRect& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1 && !empty() && !o.empty();
    }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// The framebuffer a frame draws into, in physical pixels, as the OpenGL
/// renderers size it.
PixelRect framebuffer_of(const ImDrawData& data);

/// The pixels the OpenGL renderers let a command with this clip rectangle
/// draw (their scissor box, computed as they compute it), within the
/// framebuffer.
PixelRect scissor_of(const ImVec4& clip, const ImDrawData& data);

/// A frame's display coordinates on its framebuffer's pixels.
struct PixelMapping {
    explicit PixelMapping(const ImDrawData& data);
    /// Every pixel a triangle with these corners may cover: its bounds,
    /// widened by a pixel for rounding, within the framebuffer.
    PixelRect triangle(const ImVec2& a, const ImVec2& b, const ImVec2& c) const;

    PixelRect framebuffer;
    float kx, ky;
    ImVec2 origin;
};

class FrameDamage {
  public:
    /// Tile edge in pixels.
    static constexpr int TILE = 64;
    /// More separate parts than this are drawn as one box around them all.
    static constexpr std::size_t MOST_PARTS = 24;

    /// Takes the frame about to be drawn and returns the parts of it that can
    /// differ from the frame taken before: disjoint rectangles holding every
    /// such pixel (the whole framebuffer after forget() or a new size, none
    /// when nothing changed). A frame with a draw callback is taken whole.
    const std::vector<PixelRect>& take(const ImDrawData& data);
    /// The next frame is taken whole (what was drawn before is gone).
    void forget() { tiles_.clear(); }
    /// The pixels each triangle of the frame last taken may cover within its
    /// command's scissor box, in drawing order (list by list, command by
    /// command).
    const std::vector<PixelRect>& triangles() const { return triangles_; }

  private:
    void hash_tiles(const ImDrawData& data);
    void collect_parts();

    int columns_ = 0, rows_ = 0;
    PixelRect framebuffer_;
    ImVec2 display_pos_, display_size_, framebuffer_scale_;
    std::vector<PixelRect> triangles_;
    std::vector<std::uint64_t> tiles_;  // the last frame's, empty when forgotten
    std::vector<std::uint64_t> next_;
    std::vector<PixelRect> parts_;
    std::vector<PixelRect> above_, here_;  // runs of changed tiles, row by row
};

/// Where the toolkit's meshes sample an opaque white texel (the font atlas's
/// white pixel).
struct OpaqueTexel {
    ImTextureID texture = nullptr;
    ImVec2 uv;
};

/// The frame's draw data limited to disjoint parts: each command again for
/// each part it meets, with only the triangles that can touch that part, and
/// a clip rectangle that the renderers turn into exactly the command's pixels
/// within the part. Drawn over the frame before, it leaves the picture the
/// whole frame would have drawn. Inside a plain rectangle drawn opaque (an
/// opaque texel, opaque vertex colours), whatever was drawn before it cannot
/// show through: there only the rectangle and what follows it are drawn.
class PartialFrame {
  public:
    /// Opaque rectangles smaller than this many pixels hide too little to
    /// be worth cutting the parts for.
    static constexpr long long LEAST_COVER = 64 * 64;

    /// `triangles` as FrameDamage found them for this frame. Null when a clip
    /// rectangle cannot be expressed exactly (then draw the whole frame).
    ImDrawData* build(const ImDrawData& data, const std::vector<PixelRect>& parts,
                      const std::vector<PixelRect>& triangles, const OpaqueTexel& opaque);

    /// A piece of a part: what it starts as (the clear colour: black, as a
    /// whole frame starts, or the colour of a one-coloured opaque rectangle
    /// that fills it, which the clear then draws instead), and the first
    /// triangle that can show in it.
    struct Cell {
        PixelRect area;
        ImU32 start_colour;
        std::size_t first_shown;
    };
    /// The parts as the last build() cut them: clear each to its colour,
    /// then draw the data.
    const std::vector<Cell>& cells() const { return cells_; }

  private:
    /// An opaque rectangle: the pixels it surely covers, the first of its
    /// two triangles in drawing order, and its colour where it has one
    /// colour throughout (0 for a gradient).
    struct Cover {
        PixelRect inside;
        std::size_t triangle;
        ImU32 flat_colour;
    };
    void find_covers(const ImDrawData& data, const OpaqueTexel& opaque);
    void cut_into_cells(const std::vector<PixelRect>& parts, const PixelRect& framebuffer);

    std::vector<Cover> covers_;
    std::vector<Cell> cells_;
    std::vector<int> xs_, ys_;
    std::vector<std::unique_ptr<ImDrawList>> lists_;
    std::vector<ImDrawList*> list_pointers_;
    ImDrawData data_;
};

}  // namespace tarnwick::ui
