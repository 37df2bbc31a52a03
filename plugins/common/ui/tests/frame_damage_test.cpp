// What a frame must redraw of the one before, and how a partial frame is cut
// and clipped: on draw lists built by the toolkit itself, without a GPU (the
// pixels drawn are compared on a real OpenGL in the editor's screen tests).

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <functional>
#include <random>

#include "tarnwick/ui/headless_context.h"
#include "tarnwick/ui/window/frame_damage.h"

namespace tarnwick::ui {
namespace {

/// One frame of draw data built from a single draw list.
class Frame {
  public:
    // Needs a current ImGui context, whose shared data the list draws with. `size` is in logical
    // units and `scale` turns it into pixels. The clip rectangle and texture are pushed before any
    // painting, so that the commands carry both.
    explicit Frame(ImVec2 size = ImVec2(640, 400), float scale = 1.0f)
        : list_(ImGui::GetDrawListSharedData()) {
        data_.Valid = true;
        data_.DisplaySize = size;
        data_.FramebufferScale = ImVec2(scale, scale);
        list_._ResetForNewFrame();
        list_.PushClipRect(ImVec2(0, 0), size);
        list_.PushTextureID(ImGui::GetIO().Fonts->TexID);
    }
    ImDrawList& painter() { return list_; }
    // Call it after the painting is done: the totals are taken here, and shapes added later would
    // not be counted. The result points into this Frame and lasts no longer than it.
    const ImDrawData& data() {
        pointers_[0] = &list_;
        data_.CmdLists = pointers_;
        data_.CmdListsCount = 1;
        data_.TotalVtxCount = list_.VtxBuffer.Size;
        data_.TotalIdxCount = list_.IdxBuffer.Size;
        return data_;
    }

  private:
    ImDrawList list_;
    // `data_.CmdLists` points at this member, so a Frame has to stay at its address once data()
    // was called.
    ImDrawList* pointers_[1] = {};
    ImDrawData data_;
};

using Painting = std::function<void(ImDrawList&)>;

/// A static scene: a background, a panel, a caption.
void scene(ImDrawList& p) {
    p.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(640, 400), IM_COL32(20, 21, 24, 255),
                              IM_COL32(20, 21, 24, 255), IM_COL32(14, 15, 17, 255),
                              IM_COL32(14, 15, 17, 255));
    p.AddRectFilled(ImVec2(20, 20), ImVec2(300, 380), IM_COL32(34, 36, 41, 255), 2.0f);
    ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
    p.AddText(font, 13.0f, ImVec2(30, 30), IM_COL32(200, 200, 200, 255), "LOW END CHANGED BY");
}

// Logical corners to pixels, cut towards zero: 600 x 400 at 1.5 is 900 x 600.
PixelRect pixels(float x0, float y0, float x1, float y1, float scale = 1.0f) {
    return {static_cast<int>(x0 * scale), static_cast<int>(y0 * scale),
            static_cast<int>(x1 * scale), static_cast<int>(y1 * scale)};
}

/// Whether every pixel of `r` lies in one of the parts.
bool covered(const std::vector<PixelRect>& parts, const PixelRect& r) {
    // Adds up the shared areas: a 40 x 20 rectangle is covered once the parts hold 800 of its
    // pixels between them. Overlapping parts would count pixels twice, which is why disjoint() is
    // checked alongside.
    long long inside = 0;
    for (const PixelRect& p : parts)
        inside += p.intersection(r).area();
    return inside == r.area();  // the parts are disjoint
}

bool disjoint(const std::vector<PixelRect>& parts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        for (std::size_t j = i + 1; j < parts.size(); ++j) {
            if (parts[i].meets(parts[j])) return false;
        }
    }
    return true;
}

// Feeds painted frames to one FrameDamage, which compares each with the frame taken before it, so
// the order of take() calls matters within a test.
class FrameDamageTest : public ::testing::Test {
  protected:
    // A toolkit frame under way: the draw lists' shared data is set up.
    FrameDamageTest() {
        context_.io().DeltaTime = 1.0f / 30.0f;
        ImGui::NewFrame();
    }
    ~FrameDamageTest() override { ImGui::EndFrame(); }

    // Declared first so that it is destroyed last: the kept frames' draw lists use this context's
    // shared data.
    HeadlessContext context_{ImVec2(640, 400)};
    FrameDamage damage_;

    // Paints a new Frame and returns what must be redrawn since the previous call. The frames stay
    // alive until the test ends, held by pointer so that a growing vector does not move them.
    const std::vector<PixelRect>& take(const Painting& paint, ImVec2 size = ImVec2(640, 400),
                                       float scale = 1.0f) {
        frames_.push_back(std::make_unique<Frame>(size, scale));
        paint(frames_.back()->painter());
        return damage_.take(frames_.back()->data());
    }

  private:
    std::vector<std::unique_ptr<Frame>> frames_;
};

// A new size or scale leaves nothing to compare with, so the whole frame comes back, in pixels.
// The last step repeats the frame before it, which would give no parts without forget().
TEST_F(FrameDamageTest, TheFirstFrameAndAnotherSizeOrScaleAreWhole) {
    EXPECT_EQ(take(scene), std::vector{pixels(0, 0, 640, 400)});
    EXPECT_TRUE(take(scene).empty()) << "the same frame again";
    EXPECT_EQ(take(scene, ImVec2(600, 400)), std::vector{pixels(0, 0, 600, 400)});
    EXPECT_EQ(take(scene, ImVec2(600, 400), 1.5f), std::vector{pixels(0, 0, 900, 600)});
    damage_.forget();
    EXPECT_EQ(take(scene, ImVec2(600, 400), 1.5f), std::vector{pixels(0, 0, 900, 600)});
}

TEST_F(FrameDamageTest, EveryChangeIsRedrawnWhereItWasAndWhereItIsAndNothingElse) {
    struct Case {
        const char* what;
        Painting before, after;
        // A lower bound: parts may be larger than these, but must not overlap or reach the panel.
        PixelRect must_redraw[2];  // where it was, where it is
    };
    // The painting captures by copy because it runs after this call has returned.
    const auto rect = [](float x, float y, ImU32 colour) {
        return [=](ImDrawList& p) {
            scene(p);
            p.AddRectFilled(ImVec2(x, y), ImVec2(x + 40, y + 20), colour);
        };
    };
    const ImU32 white = IM_COL32(255, 255, 255, 255);
    const Case cases[] = {
        {"moved",
         rect(400, 100, white),
         rect(500, 300, white),
         {pixels(400, 100, 440, 120), pixels(500, 300, 540, 320)}},
        {"another colour",
         rect(400, 100, white),
         rect(400, 100, IM_COL32(255, 0, 96, 255)),
         {pixels(400, 100, 440, 120), pixels(400, 100, 440, 120)}},
        {"gone",
         rect(400, 100, white),
         scene,
         {pixels(400, 100, 440, 120), pixels(400, 100, 440, 120)}},
        {"clipped otherwise",
         [&](ImDrawList& p) {
             scene(p);
             // The triangles are the same in both frames and only the clip differs. The left half,
             // 400 to 420, looks alike before and after but is still expected among the parts.
             p.PushClipRect(ImVec2(400, 100), ImVec2(420, 120));
             p.AddRectFilled(ImVec2(400, 100), ImVec2(440, 120), white);
             p.PopClipRect();
         },
         rect(400, 100, white),
         {pixels(420, 100, 440, 120), pixels(400, 100, 420, 120)}},
        {"drawn in the other order",
         [&](ImDrawList& p) {
             // Both frames hold the same shapes, so only their order tells them apart. It shows
             // only where they overlap, from (420, 110) to (440, 120), and that is all that must
             // be redrawn.
             scene(p);
             p.AddRectFilled(ImVec2(400, 100), ImVec2(440, 120), white);
             p.AddRectFilled(ImVec2(420, 110), ImVec2(460, 130), IM_COL32(0, 0, 255, 128));
         },
         [&](ImDrawList& p) {
             scene(p);
             p.AddRectFilled(ImVec2(420, 110), ImVec2(460, 130), IM_COL32(0, 0, 255, 128));
             p.AddRectFilled(ImVec2(400, 100), ImVec2(440, 120), white);
         },
         {pixels(420, 110, 440, 120), pixels(420, 110, 440, 120)}},
        {"a thin line moved",
         [&](ImDrawList& p) {
             scene(p);
             // Only the two ends are required. The line is diagonal, so most of its bounding box
             // never changes.
             p.AddLine(ImVec2(350, 50), ImVec2(630, 390), white, 1.0f);
         },
         [&](ImDrawList& p) {
             scene(p);
             p.AddLine(ImVec2(350, 51), ImVec2(630, 391), white, 1.0f);
         },
         {pixels(350, 50, 360, 60), pixels(620, 380, 630, 390)}},
    };
    for (const Case& c : cases) {
        // Makes `before` a whole first frame, so nothing of the previous case counts; only the
        // parts of `after` are checked.
        damage_.forget();
        take(c.before);
        const std::vector<PixelRect> parts = take(c.after);
        for (const PixelRect& r : c.must_redraw)
            EXPECT_TRUE(covered(parts, r)) << c.what;
        EXPECT_TRUE(disjoint(parts)) << c.what;
        // The panel on the left never changed.
        for (const PixelRect& p : parts)
            EXPECT_FALSE(p.meets(pixels(20, 20, 300, 380))) << c.what;
    }
}

TEST_F(FrameDamageTest, PartsStayDisjointWhateverChanges) {
    // A fixed seed, so a failing round fails again on the next run.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(0.0f, 640.0f), y(0.0f, 400.0f);
    const auto scatter = [&](int count) {
        std::vector<ImVec4> rects;
        for (int i = 0; i < count; ++i)
            rects.emplace_back(x(random), y(random), x(random), y(random));
        // The rectangles are drawn from the generator beforehand and captured by copy, so the
        // painting itself holds no randomness.
        return [rects](ImDrawList& p) {
            scene(p);
            for (const ImVec4& r : rects)
                p.AddRectFilled(
                    ImVec2(std::min(r.x, r.z), std::min(r.y, r.w)),
                    ImVec2(std::max(r.x, r.z) * 0.3f + 8, std::max(r.y, r.w) * 0.3f + 8),
                    IM_COL32(255, 255, 255, 128));
        };
    };
    // There is no forget() here: each round is compared with the previous round's rectangles, so
    // old and new places mix. The count runs from 1 to 12 and starts over at round 12.
    for (int round = 0; round < 50; ++round) {
        const std::vector<PixelRect> parts = take(scatter(1 + round % 12));
        EXPECT_TRUE(disjoint(parts)) << round;
        EXPECT_LE(parts.size(), FrameDamage::MOST_PARTS) << round;
        for (const PixelRect& p : parts)
            EXPECT_EQ(p.intersection(pixels(0, 0, 640, 400)), p) << round;
    }
}

TEST_F(FrameDamageTest, APartialFrameIsClippedToExactlyItsCellsAtEveryScale) {
    for (float scale : {1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f}) {
        damage_.forget();
        Frame frame(ImVec2(640, 400), scale);
        scene(frame.painter());
        frame.painter().AddCircleFilled(ImVec2(450, 200), 90.0f, IM_COL32(255, 1, 96, 200));
        const ImDrawData& whole = frame.data();
        // Called for the triangles it records, which build() takes below; the parts it returns are
        // not used.
        damage_.take(whole);
        // These are pixels at every scale, while the scene grows. The last part overhangs the
        // smaller framebuffers: at 1.0 only 40 x 10 of it lies inside 640 x 400, at 3.0 all of it
        // does. Hence the expected area is cut to the framebuffer first.
        const std::vector<PixelRect> parts = {pixels(0, 0, 37, 23), pixels(301, 150, 520, 333),
                                              pixels(600, 390, 960, 1200)};
        PartialFrame partial;
        // The white pixel of the font atlas, which ImGui samples for solid fills: a triangle using
        // it shows its vertex colours alone.
        const OpaqueTexel opaque{ImGui::GetIO().Fonts->TexID,
                                 ImGui::GetDrawListSharedData()->TexUvWhitePixel};
        const ImDrawData* data = partial.build(whole, parts, damage_.triangles(), opaque);
        ASSERT_NE(data, nullptr) << scale;
        // Every command lands inside exactly one cell, the cells tile the parts.
        long long cell_area = 0;
        for (const PartialFrame::Cell& cell : partial.cells())
            cell_area += cell.area.area();
        long long part_area = 0;
        for (const PixelRect& p : parts)
            part_area += p.intersection(framebuffer_of(whole)).area();
        EXPECT_EQ(cell_area, part_area) << scale;
        int commands = 0;
        for (const ImDrawCmd& cmd : data->CmdLists[0]->CmdBuffer) {
            // Clip rectangles are logical, so a cell's edge has to survive the way there and back:
            // pixel 37 at 1.75 is 21.142857. A box one pixel too wide would fit no cell and give 0
            // holders.
            const PixelRect box = scissor_of(cmd.ClipRect, *data);
            int holders = 0;
            for (const PartialFrame::Cell& cell : partial.cells())
                holders += cell.area.intersection(box) == box;
            EXPECT_EQ(holders, 1) << scale;
            ++commands;
        }
        // Without any command the loop above would pass unchecked.
        EXPECT_GT(commands, 0) << scale;
    }
}

TEST_F(FrameDamageTest, NothingBeneathAnOpaqueRectangleIsDrawnInsideIt) {
    Frame frame;
    scene(frame.painter());  // an opaque gradient over the whole frame first
    const ImU32 well = IM_COL32(11, 12, 14, 255);
    // Triangles painted so far, all of them below the well. The well adds two of its own, which
    // the clear replaces, so cells inside it start at `hidden + 2`.
    const auto hidden = static_cast<std::size_t>(frame.painter().IdxBuffer.Size / 3);
    frame.painter().AddRectFilled(ImVec2(330, 20), ImVec2(630, 380), well);
    frame.painter().AddRectFilled(ImVec2(340, 30), ImVec2(620, 60), IM_COL32(0, 0, 0, 128));
    // Opaque as well, but no part below touches it, so the well stays the last opaque cover of the
    // cells inside it.
    frame.painter().AddRectFilled(ImVec2(400, 100), ImVec2(500, 200), IM_COL32(255, 1, 96, 255));
    const ImDrawData& data = frame.data();
    damage_.take(data);
    const OpaqueTexel opaque{ImGui::GetIO().Fonts->TexID,
                             ImGui::GetDrawListSharedData()->TexUvWhitePixel};
    PartialFrame partial;
    // Inside the well, straddling its left edge, and on the translucent strip.
    const std::vector<PixelRect> parts = {pixels(350, 250, 450, 350), pixels(300, 300, 340, 340),
                                          pixels(350, 35, 360, 45)};
    const ImDrawData* out = partial.build(data, parts, damage_.triangles(), opaque);
    ASSERT_NE(out, nullptr);
    bool inside_seen = false, outside_seen = false;
    for (const PartialFrame::Cell& cell : partial.cells()) {
        // A cell that crosses the well's edge counts as outside: the well does not cover all of
        // it, so it must be drawn from the first triangle.
        const bool inside = pixels(330, 20, 630, 380).intersection(cell.area) == cell.area;
        if (inside) {
            // The well's one colour is the clear; what came before it is gone.
            EXPECT_EQ(cell.start_colour, well);
            EXPECT_EQ(cell.first_shown, hidden + 2);
        } else {
            EXPECT_EQ(cell.start_colour, IM_COL32_BLACK);
            // The background gradient is opaque too, but drawn, not cleared.
            EXPECT_EQ(cell.first_shown, 0u);
        }
        (inside ? inside_seen : outside_seen) = true;
    }
    // Makes sure that both branches above were really checked.
    EXPECT_TRUE(inside_seen && outside_seen);
    // No triangle from before the well reaches a cell inside it.
    for (const ImDrawCmd& cmd : out->CmdLists[0]->CmdBuffer) {
        const PixelRect box = scissor_of(cmd.ClipRect, *out);
        if (pixels(330, 20, 630, 380).intersection(box) != box) continue;
        for (unsigned i = 0; i < cmd.ElemCount; ++i) {
            const ImDrawIdx v = out->CmdLists[0]->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
            // Indices still refer to the source frame's vertices. The two rectangles after the
            // well have 4 vertices each, so the last 8 are the only ones allowed here.
            EXPECT_GE(v, static_cast<ImDrawIdx>(data.CmdLists[0]->VtxBuffer.Size - 8));
        }
    }
}

}  // namespace
}  // namespace tarnwick::ui
