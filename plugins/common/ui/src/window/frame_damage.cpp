#include "tarnwick/ui/window/frame_damage.h"

#include "byte_hash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tarnwick::ui {
namespace {

/// Folds `key` into a tile's number; the order of keys counts.
std::uint64_t fold(std::uint64_t tile, std::uint64_t key) {
    std::uint64_t h = (tile + key) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 31);
}

constexpr std::uint64_t EMPTY_TILE = BYTE_HASH_START;

/// What the renderers draw a command with besides its triangles.
std::uint64_t command_key(const ImDrawCmd& cmd, const PixelRect& scissor) {
    std::uint64_t h = hash_bytes(EMPTY_TILE, &scissor, sizeof scissor);
    const ImTextureID texture = cmd.GetTexID();
    return hash_bytes(h, &texture, sizeof texture);
}

/// A clip rectangle whose scissor box, as the renderers compute it, is `r`:
/// each edge half a pixel inside the edge it truncates to, the far edges a
/// quarter pixel beyond, so that the truncated widths come out whole.
ImVec4 clip_for(const PixelRect& r, const ImDrawData& data) {
    const ImVec2 s = data.FramebufferScale;
    const ImVec2 o = data.DisplayPos;
    return ImVec4(o.x + (static_cast<float>(r.x0) + 0.5f) / s.x,
                  o.y + (static_cast<float>(r.y0) - 0.75f) / s.y,
                  o.x + (static_cast<float>(r.x1) + 0.75f) / s.x,
                  o.y + (static_cast<float>(r.y1) - 0.5f) / s.y);
}

}  // namespace

PixelRect framebuffer_of(const ImDrawData& data) {
    return {0, 0, static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x),
            static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y)};
}

PixelRect scissor_of(const ImVec4& clip, const ImDrawData& data) {
    // The renderers' own arithmetic (imgui_impl_opengl2/3), in the same
    // single precision; GL's box runs bottom-up.
    const PixelRect fb = framebuffer_of(data);
    const ImVec2 off = data.DisplayPos;
    const ImVec2 scale = data.FramebufferScale;
    const ImVec2 clip_min((clip.x - off.x) * scale.x, (clip.y - off.y) * scale.y);
    const ImVec2 clip_max((clip.z - off.x) * scale.x, (clip.w - off.y) * scale.y);
    if (clip_max.x <= clip_min.x || clip_max.y <= clip_min.y) return {};
    const int x = static_cast<int>(clip_min.x);
    const int gl_y = static_cast<int>(static_cast<float>(fb.y1) - clip_max.y);
    const int width = static_cast<int>(clip_max.x - clip_min.x);
    const int height = static_cast<int>(clip_max.y - clip_min.y);
    if (width <= 0 || height <= 0) return {};
    const PixelRect box{x, fb.y1 - gl_y - height, x + width, fb.y1 - gl_y};
    return box.intersection(fb);
}

PixelMapping::PixelMapping(const ImDrawData& data)
    : framebuffer(framebuffer_of(data)),
      // The projection maps the display onto the framebuffer.
      kx(static_cast<float>(framebuffer.x1) / data.DisplaySize.x),
      ky(static_cast<float>(framebuffer.y1) / data.DisplaySize.y),
      origin(data.DisplayPos) {}

PixelRect PixelMapping::triangle(const ImVec2& a, const ImVec2& b, const ImVec2& c) const {
    const float min_x = (std::min({a.x, b.x, c.x}) - origin.x) * kx;
    const float max_x = (std::max({a.x, b.x, c.x}) - origin.x) * kx;
    const float min_y = (std::min({a.y, b.y, c.y}) - origin.y) * ky;
    const float max_y = (std::max({a.y, b.y, c.y}) - origin.y) * ky;
    // A position that is not a number: no bounds to rely on.
    if (!(min_x <= max_x && min_y <= max_y)) return framebuffer;
    const float limit = static_cast<float>(std::max(framebuffer.x1, framebuffer.y1)) + 2.0f;
    // Whole pixels a pixel beyond the bounds on each side.
    const auto lower = [&](float v) {
        v = std::clamp(v, -2.0f, limit);
        const int i = static_cast<int>(v);
        return i - (v < static_cast<float>(i) ? 1 : 0) - 1;
    };
    const auto upper = [&](float v) {
        v = std::clamp(v, -2.0f, limit);
        const int i = static_cast<int>(v);
        return i + (v > static_cast<float>(i) ? 1 : 0) + 1;
    };
    return PixelRect{lower(min_x), lower(min_y), upper(max_x), upper(max_y)}.intersection(
        framebuffer);
}

void FrameDamage::hash_tiles(const ImDrawData& data) {
    next_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), EMPTY_TILE);
    triangles_.clear();
    const PixelMapping pixels(data);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            const PixelRect scissor = scissor_of(cmd.ClipRect, data);
            const std::uint64_t key = command_key(cmd, scissor);
            for (unsigned i = 0; i + 3 <= cmd.ElemCount; i += 3) {
                const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset + i;
                const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
                const ImDrawVert& v0 = vtx[idx[0]];
                const ImDrawVert& v1 = vtx[idx[1]];
                const ImDrawVert& v2 = vtx[idx[2]];
                const PixelRect b =
                    scissor.empty() ? PixelRect{}
                                    : pixels.triangle(v0.pos, v1.pos, v2.pos).intersection(scissor);
                triangles_.push_back(b);
                if (b.empty()) continue;
                std::uint64_t h = hash_bytes(key, &v0, sizeof v0);
                h = hash_bytes(h, &v1, sizeof v1);
                h = hash_bytes(h, &v2, sizeof v2);
                for (int ty = b.y0 / TILE; ty <= (b.y1 - 1) / TILE; ++ty) {
                    std::uint64_t* row = &next_[static_cast<std::size_t>(ty * columns_)];
                    for (int tx = b.x0 / TILE; tx <= (b.x1 - 1) / TILE; ++tx)
                        row[tx] = fold(row[tx], h);
                }
            }
        }
    }
}

const std::vector<PixelRect>& FrameDamage::take(const ImDrawData& data) {
    parts_.clear();
    const PixelRect fb = framebuffer_of(data);
    bool callbacks = false;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        for (const ImDrawCmd& cmd : data.CmdLists[n]->CmdBuffer)
            callbacks = callbacks || cmd.UserCallback != nullptr;
    }
    // Another projection puts the same vertices on other pixels.
    const bool same_projection =
        fb == framebuffer_ && data.DisplayPos.x == display_pos_.x &&
        data.DisplayPos.y == display_pos_.y && data.DisplaySize.x == display_size_.x &&
        data.DisplaySize.y == display_size_.y && data.FramebufferScale.x == framebuffer_scale_.x &&
        data.FramebufferScale.y == framebuffer_scale_.y;
    const bool whole = tiles_.empty() || callbacks || !same_projection;
    framebuffer_ = fb;
    display_pos_ = data.DisplayPos;
    display_size_ = data.DisplaySize;
    framebuffer_scale_ = data.FramebufferScale;
    if (fb.empty()) {
        tiles_.clear();
        triangles_.clear();
        return parts_;
    }
    columns_ = (fb.x1 + TILE - 1) / TILE;
    rows_ = (fb.y1 + TILE - 1) / TILE;
    hash_tiles(data);
    if (whole) {
        parts_.push_back(fb);
    } else {
        collect_parts();
    }
    tiles_.swap(next_);
    // Callbacks draw what no tile knows: the next frame is whole too.
    if (callbacks) tiles_.clear();
    return parts_;
}

void FrameDamage::collect_parts() {
    // Runs of changed tiles in each row (a gap of one clean tile is drawn
    // with them), then runs of the same span in consecutive rows as one
    // rectangle: disjoint by construction.
    constexpr int GAP = 1;
    struct Run {
        int x0, x1;        // tiles
        std::size_t part;  // its rectangle in parts_, in tiles until the end
    };
    above_.clear();
    int min_x = columns_, min_y = rows_, max_x = 0, max_y = 0;
    for (int ty = 0; ty < rows_; ++ty) {
        here_.clear();
        for (int tx = 0; tx < columns_; ++tx) {
            const std::size_t t = static_cast<std::size_t>(ty * columns_ + tx);
            if (next_[t] == tiles_[t]) continue;
            min_x = std::min(min_x, tx);
            max_x = std::max(max_x, tx + 1);
            min_y = std::min(min_y, ty);
            max_y = std::max(max_y, ty + 1);
            if (!here_.empty() && tx - here_.back().x1 <= GAP) {
                here_.back().x1 = tx + 1;
            } else {
                here_.push_back({tx, 0, tx + 1, 0});
            }
        }
        for (PixelRect& run : here_) {
            // A run's y0 holds its part's index while the rows are read.
            const auto same = std::find_if(above_.begin(), above_.end(), [&](const PixelRect& a) {
                return a.x0 == run.x0 && a.x1 == run.x1;
            });
            if (same != above_.end()) {
                run.y0 = same->y0;
                parts_[static_cast<std::size_t>(run.y0)].y1 = ty + 1;
            } else {
                run.y0 = static_cast<int>(parts_.size());
                parts_.push_back({run.x0, ty, run.x1, ty + 1});
            }
        }
        above_.swap(here_);
    }
    if (parts_.size() > MOST_PARTS) {
        parts_.clear();
        parts_.push_back({min_x, min_y, max_x, max_y});
    }
    for (PixelRect& p : parts_)
        p = PixelRect{p.x0 * TILE, p.y0 * TILE, p.x1 * TILE, p.y1 * TILE}.intersection(
            framebuffer_);
}

namespace {

/// Whether triangles `first` and `first + 3` of the list are a plain
/// rectangle as the toolkit writes one (PrimRect: corners a, b, c, d from the
/// top left, clockwise; triangles a b c and a c d), opaque throughout; its
/// corners in `min` and `max`.
bool opaque_rectangle(const ImDrawList& list, const ImDrawCmd& cmd, unsigned first,
                      const OpaqueTexel& opaque, ImVec2& min, ImVec2& max) {
    if (first + 6 > cmd.IdxOffset + cmd.ElemCount) return false;
    const ImDrawIdx* idx = &list.IdxBuffer[static_cast<int>(first)];
    const ImDrawIdx a = idx[0];
    if (idx[1] != a + 1 || idx[2] != a + 2 || idx[3] != a || idx[4] != a + 2 || idx[5] != a + 3)
        return false;
    if (static_cast<long long>(a) + cmd.VtxOffset + 4 > list.VtxBuffer.Size) return false;
    const ImDrawVert* v = &list.VtxBuffer[static_cast<int>(a + cmd.VtxOffset)];
    for (int k = 0; k < 4; ++k) {
        if ((v[k].col & IM_COL32_A_MASK) != IM_COL32_A_MASK) return false;
        if (v[k].uv.x != opaque.uv.x || v[k].uv.y != opaque.uv.y) return false;
    }
    min = v[0].pos;
    max = v[2].pos;
    return v[1].pos.x == max.x && v[1].pos.y == min.y && v[3].pos.x == min.x &&
           v[3].pos.y == max.y && min.x < max.x && min.y < max.y;
}

/// The pixels whose centres lie inside [min, max] (display units) by more
/// than any rasteriser's rounding: those the rectangle surely covers.
PixelRect surely_covered(ImVec2 min, ImVec2 max, const ImDrawData& data) {
    const PixelRect fb = framebuffer_of(data);
    const float kx = static_cast<float>(fb.x1) / data.DisplaySize.x;
    const float ky = static_cast<float>(fb.y1) / data.DisplaySize.y;
    constexpr float MARGIN = 1.0f / 64.0f;  // pixels; rasterisers snap to 1/256 or finer
    const float x0 = (min.x - data.DisplayPos.x) * kx, x1 = (max.x - data.DisplayPos.x) * kx;
    const float y0 = (min.y - data.DisplayPos.y) * ky, y1 = (max.y - data.DisplayPos.y) * ky;
    if (!(std::fabs(x0) < 1e6f && std::fabs(x1) < 1e6f && std::fabs(y0) < 1e6f &&
          std::fabs(y1) < 1e6f))
        return {};
    // Pixel i's centre is i + 0.5.
    const auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f + MARGIN)); };
    const auto past = [](float edge) {
        return static_cast<int>(std::floor(edge - 0.5f - MARGIN)) + 1;
    };
    return PixelRect{first(x0), first(y0), past(x1), past(y1)}.intersection(fb);
}

}  // namespace

void PartialFrame::find_covers(const ImDrawData& data, const OpaqueTexel& opaque) {
    covers_.clear();
    std::size_t t = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            const unsigned count = cmd.ElemCount / 3;
            if (cmd.UserCallback == nullptr && cmd.GetTexID() == opaque.texture) {
                const PixelRect scissor = scissor_of(cmd.ClipRect, data);
                for (unsigned i = 0; i + 1 < count; ++i) {
                    ImVec2 min, max;
                    if (!opaque_rectangle(list, cmd, cmd.IdxOffset + 3 * i, opaque, min, max))
                        continue;
                    const PixelRect inside = surely_covered(min, max, data).intersection(scissor);
                    if (inside.area() < LEAST_COVER) continue;
                    const ImDrawVert* v = &list.VtxBuffer[static_cast<int>(
                        list.IdxBuffer[static_cast<int>(cmd.IdxOffset + 3 * i)] + cmd.VtxOffset)];
                    const bool flat =
                        v[1].col == v[0].col && v[2].col == v[0].col && v[3].col == v[0].col;
                    covers_.push_back({inside, t + i, flat ? v[0].col : 0u});
                    ++i;  // its second triangle
                }
            }
            t += count;
        }
    }
}

void PartialFrame::cut_into_cells(const std::vector<PixelRect>& parts,
                                  const PixelRect& framebuffer) {
    // Each part cut along the edges of the covers that reach into it; in
    // each cell the last cover holding all of it hides what came before.
    cells_.clear();
    for (const PixelRect& given : parts) {
        const PixelRect part = given.intersection(framebuffer);
        if (part.empty()) continue;
        xs_.assign({part.x0, part.x1});
        ys_.assign({part.y0, part.y1});
        for (const Cover& c : covers_) {
            if (c.inside.intersection(part).empty()) continue;
            for (int x : {c.inside.x0, c.inside.x1})
                if (x > part.x0 && x < part.x1) xs_.push_back(x);
            for (int y : {c.inside.y0, c.inside.y1})
                if (y > part.y0 && y < part.y1) ys_.push_back(y);
        }
        std::sort(xs_.begin(), xs_.end());
        xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
        std::sort(ys_.begin(), ys_.end());
        ys_.erase(std::unique(ys_.begin(), ys_.end()), ys_.end());
        for (std::size_t j = 0; j + 1 < ys_.size(); ++j) {
            for (std::size_t i = 0; i + 1 < xs_.size(); ++i) {
                const PixelRect area{xs_[i], ys_[j], xs_[i + 1], ys_[j + 1]};
                Cell cell{area, IM_COL32_BLACK, 0};
                const Cover* last = nullptr;
                for (const Cover& c : covers_) {
                    if (c.inside.intersection(area) == area &&
                        (last == nullptr || c.triangle > last->triangle))
                        last = &c;
                }
                if (last != nullptr) {
                    // A one-coloured cover is the clear; a gradient is drawn.
                    cell.start_colour = last->flat_colour != 0 ? last->flat_colour : IM_COL32_BLACK;
                    cell.first_shown = last->triangle + (last->flat_colour != 0 ? 2 : 0);
                }
                // Neighbours in a row that start and show alike are one cell.
                if (i > 0 && cells_.back().first_shown == cell.first_shown &&
                    cells_.back().start_colour == cell.start_colour) {
                    cells_.back().area.x1 = area.x1;
                } else {
                    cells_.push_back(cell);
                }
            }
        }
    }
}

ImDrawData* PartialFrame::build(const ImDrawData& data, const std::vector<PixelRect>& parts,
                                const std::vector<PixelRect>& triangles,
                                const OpaqueTexel& opaque) {
    find_covers(data, opaque);
    cut_into_cells(parts, framebuffer_of(data));
    while (lists_.size() < static_cast<std::size_t>(data.CmdListsCount))
        lists_.push_back(std::make_unique<ImDrawList>(nullptr));
    list_pointers_.clear();
    std::size_t t = 0;  // the command's first triangle, in drawing order
    int total_idx = 0;
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& in = *data.CmdLists[n];
        ImDrawList& out = *lists_[static_cast<std::size_t>(n)];
        // Copied into the buffers' own memory, which they keep frame to frame.
        out.VtxBuffer.resize(in.VtxBuffer.Size);
        if (in.VtxBuffer.Size > 0)
            std::memcpy(out.VtxBuffer.Data, in.VtxBuffer.Data,
                        static_cast<std::size_t>(in.VtxBuffer.Size) * sizeof(ImDrawVert));
        out.IdxBuffer.resize(0);
        out.CmdBuffer.resize(0);
        out.Flags = in.Flags;
        for (const ImDrawCmd& cmd : in.CmdBuffer) {
            if (cmd.UserCallback != nullptr) return nullptr;
            const std::size_t count = cmd.ElemCount / 3;
            if (t + count > triangles.size()) return nullptr;
            const PixelRect scissor = scissor_of(cmd.ClipRect, data);
            for (const Cell& cell : cells_) {
                if (cell.first_shown >= t + count) continue;  // hidden there
                const PixelRect area = scissor.intersection(cell.area);
                if (area.empty()) continue;
                const auto start = static_cast<unsigned>(out.IdxBuffer.Size);
                const std::size_t from = cell.first_shown > t ? cell.first_shown - t : 0;
                for (std::size_t i = from; i < count; ++i) {
                    if (!triangles[t + i].meets(area)) continue;
                    const int first = static_cast<int>(cmd.IdxOffset + 3 * i);
                    for (int k = 0; k < 3; ++k)
                        out.IdxBuffer.push_back(in.IdxBuffer[first + k]);
                }
                const unsigned elements = static_cast<unsigned>(out.IdxBuffer.Size) - start;
                if (elements == 0) continue;
                ImDrawCmd piece = cmd;
                piece.ClipRect = clip_for(area, data);
                if (!(scissor_of(piece.ClipRect, data) == area)) return nullptr;
                piece.IdxOffset = start;
                piece.ElemCount = elements;
                out.CmdBuffer.push_back(piece);
            }
            t += count;
        }
        total_idx += out.IdxBuffer.Size;
        list_pointers_.push_back(&out);
    }
    data_ = data;
    data_.CmdLists = list_pointers_.data();
    data_.TotalIdxCount = total_idx;
    return &data_;
}

}  // namespace tarnwick::ui
