#include "tarnwick/ui/editor_glue.h"

#include <gtest/gtest.h>

#include "tarnwick/ui/headless_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/widgets.h"

namespace tarnwick::ui {
namespace {

/// A field that takes no typed value.
const ValueEntry NO_ENTRY{[](const void*, std::string_view) { return std::optional<float>(); },
                          nullptr};

TEST(EditorGlue, ScaleFactorOnlyWhileClosed) {
    EditorWindowState w{{980, 640}, {900, 600}};
    EditorGlue glue(w);
    EXPECT_TRUE(glue.set_scale_factor(1.5f));
    EXPECT_EQ(glue.scale_factor(), 1.5f);
    w.showing = true;
    EXPECT_FALSE(glue.set_scale_factor(2.0f));
    EXPECT_EQ(glue.scale_factor(), 1.5f);
    const WindowSize px = to_pixels(glue.current_size(), glue.scale_factor());
    EXPECT_EQ(px.width, 1470u);
    EXPECT_EQ(px.height, 960u);
}

/// Drags the resize corner of a 980 x 640 window to `to` in a headless context.
WindowSize drag_corner(EditorWindowState& w, ImVec2 to) {
    HeadlessContext context(ImVec2(980, 640));
    ImGuiIO& io = context.io();
    EditorGlue glue(w);
    const ImVec2 path[] = {{974, 634}, {974, 634}, to, to};
    const bool down[] = {false, true, true, false};
    for (int i = 0; i < 4; ++i) {
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = path[i];
        io.MouseDown[0] = down[i];
        ImGui::NewFrame();
        glue.show_resizable_area([] {});
        ImGui::Render();
    }
    WindowSize requested{};
    EXPECT_TRUE(w.peek_requested_size(requested));
    return requested;
}

TEST(EditorGlue, ResizeCornerHasAFloorAndNeedsTheHostsConsent) {
    EditorWindowState w{{980, 640}, {900, 600}};
    const WindowSize small = drag_corner(w, ImVec2(100, 100));
    EXPECT_EQ(small.width, 900u);
    EXPECT_EQ(small.height, 600u);
    const WindowSize big = drag_corner(w, ImVec2(1200.0f, 700.0f));
    EXPECT_EQ(big.width, 1206u);
    EXPECT_EQ(big.height, 706u);

    EditorGlue glue(w);
    EXPECT_EQ(glue.current_size().width, 1206u);  // the pending request
    glue.apply_pending_resize([](WindowSize) { return false; }, [](WindowSize) { FAIL(); });
    EXPECT_EQ(w.size().width, 980u);  // refused: unchanged, request consumed
    EXPECT_EQ(glue.current_size().width, 980u);

    w.request_size({1000, 700});
    WindowSize resized{};
    glue.apply_pending_resize([](WindowSize px) { return px.width == 1000u; },
                              [&](WindowSize s) { resized = s; });
    EXPECT_EQ(resized.width, 1000u);
    EXPECT_EQ(w.size().height, 700u);
}

TEST(Knob, PointerAndArcAtMinimumMiddleAndMaximum) {
    HeadlessContext context(ImVec2(400, 400));
    ImGuiIO& io = context.io();
    struct Case {
        float value, angle;
        bool arc;
    };
    const Case cases[] = {
        {0.0f, 2.3561945f, false}, {12.0f, 4.712389f, true}, {24.0f, 7.0685835f, true}};
    for (const Case& c : cases) {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::Begin("w");
        float value = c.value;
        const KnobResponse r =
            knob("Drive", value, {0.0f, 24.0f}, 0.0f, " dB", NO_ENTRY, 72.0f, ACCENT);
        ImGui::End();
        ImGui::Render();
        EXPECT_NEAR(r.pointer_angle, c.angle, 1e-5f) << c.value;
        EXPECT_EQ(r.value_arc, c.arc) << c.value;
        EXPECT_EQ(value, c.value);
    }
}

}  // namespace
}  // namespace tarnwick::ui
