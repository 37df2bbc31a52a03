// The editor driven headless with synthetic pointer and keyboard input.

#include <gtest/gtest.h>

#include "editor_harness.h"
#include "ostrel/ui/texts.h"
#include "tarnwick/ui/palette.h"

namespace ostrel::ui {
namespace {

using test::Edit;
using test::EditorHarness;

/// Drags a knob up by `points` in steps of 10 points, then releases.
void drag_up(EditorHarness& h, const char* knob, float points) {
    const ImVec2 c = h.centre_of(knob);
    h.move_to(c);
    h.button = true;
    h.frame();
    for (float moved = 10.0f; moved <= points; moved += 10.0f)
        h.move_to(ImVec2(c.x, c.y - moved));
    h.button = false;
    h.frame();
}

TEST(Editor, DraggingDriveUp90PointsSets12dBInOneGesture) {
    EditorHarness h;
    drag_up(h, "Drive", 90.0f);
    EXPECT_NEAR(h.values[DRIVE], 12.0f, 1e-4f);
    ASSERT_GE(h.sink.edits.size(), 3u);
    EXPECT_EQ(h.sink.edits.front(), (Edit{"begin", 0, 0.0f}));
    EXPECT_EQ(h.sink.edits.back(), (Edit{"end", 0, 0.0f}));
    int begins = 0, sets = 0;
    for (const Edit& e : h.sink.edits) {
        EXPECT_EQ(e.index, 0u);
        begins += e.what == "begin";
        sets += e.what == "set";
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(sets, 9);
    EXPECT_NEAR(h.sink.edits[h.sink.edits.size() - 2].value, 12.0f, 1e-4f);
}

TEST(Editor, ShiftDragIsTenTimesFinerAndStopsAtTheEnds) {
    EditorHarness h;
    h.shift = true;
    drag_up(h, "Drive", 90.0f);
    EXPECT_NEAR(h.values[DRIVE], 1.2f, 1e-4f);
    h.shift = false;
    for (int i = 0; i < 30; ++i)
        h.frame();  // not a double-click
    drag_up(h, "Drive", 400.0f);
    EXPECT_EQ(h.values[DRIVE], 24.0f);
}

TEST(Editor, DoubleClickRestoresTheDefaultInOneFrame) {
    EditorHarness h;
    h.values[CEILING] = -6.0f;
    const ImVec2 c = h.centre_of("Ceiling");
    h.click(c);
    h.sink.edits.clear();
    h.click(c);
    EXPECT_EQ(h.values[CEILING], -0.3f);
    const std::vector<Edit> want{{"begin", 1, 0.0f}, {"set", 1, -0.3f}, {"end", 1, 0.0f}};
    EXPECT_EQ(h.sink.edits, want);
}

TEST(Editor, BypassClickedTwiceSendsTwoCompleteGestures) {
    EditorHarness h;
    h.click(h.centre_of("BYPASS"));
    EXPECT_TRUE(h.values.bypass());
    h.click(h.centre_of("BYPASS"));
    EXPECT_FALSE(h.values.bypass());
    const std::vector<Edit> want{{"begin", 5, 0.0f}, {"set", 5, 1.0f}, {"end", 5, 0.0f},
                                 {"begin", 5, 0.0f}, {"set", 5, 0.0f}, {"end", 5, 0.0f}};
    EXPECT_EQ(h.sink.edits, want);
}

TEST(Editor, ListenButtonsSelectOneModeAndChangeNoParameter) {
    EditorHarness h;
    h.click(h.centre_of("DELTA"));
    EXPECT_EQ(h.state.listen_mode, ListenMode::Delta);
    h.click(h.centre_of("PLAIN"));
    EXPECT_EQ(h.state.listen_mode, ListenMode::Plain);
    h.click(h.centre_of("OSTREL"));
    EXPECT_EQ(h.state.listen_mode, ListenMode::Normal);
    EXPECT_TRUE(h.sink.edits.empty());
}

TEST(Editor, ASelectedItemKeepsItsFillUnderThePointer) {
    EditorHarness h;
    const ImRect delta = tarnwick::ui::kit().item_rects.at("DELTA");
    h.click(delta.GetCenter());  // the pointer stays on it
    ASSERT_EQ(h.state.listen_mode, ListenMode::Delta);
    h.frame();  // the first frame that draws it selected
    EXPECT_TRUE(h.drew_colour(tarnwick::ui::SELECTION_FILL, delta));
    EXPECT_TRUE(h.drew_colour(tarnwick::ui::OUTLINE_HOVER, delta));
    h.button = true;  // pressed: the accent outline, still the selection fill
    h.frame();
    EXPECT_TRUE(h.drew_colour(tarnwick::ui::SELECTION_FILL, delta));
    EXPECT_TRUE(h.drew_colour(tarnwick::ui::ACCENT, delta));
}

TEST(Editor, TheScopeKeepsItsPlaceWhateverTheReadings) {
    EditorHarness h;
    const float idle = tarnwick::ui::kit().item_rects.at("scope").Min.x;
    for (const auto& [in_db, out_db] :
         {std::pair{-1.2f, -12.3f}, {-12.3f, -1.2f}, {24.0f, -0.3f}}) {
        h.state.snapshot.in_peak_db = in_db;
        h.state.snapshot.out_peak_db = out_db;
        h.frame();
        EXPECT_EQ(tarnwick::ui::kit().item_rects.at("scope").Min.x, idle) << in_db;
    }
}

TEST(Editor, HelpLineFollowsHoverAndFocus) {
    EditorHarness h;
    h.frame();
    EXPECT_EQ(h.state.hint, DEFAULT_HINT);
    h.move_to(h.centre_of("Split"));
    EXPECT_EQ(h.state.hint, texts::KNOBS[2].description);
    h.move_to(h.centre_of("DELTA"));
    EXPECT_EQ(h.state.hint, DEFAULT_HINT);

    // A drag leaves focus on Hold: its description stays after the pointer leaves.
    drag_up(h, "Hold", 10.0f);
    h.move_to(ImVec2(5.0f, 300.0f));
    EXPECT_EQ(h.state.hint, texts::KNOBS[3].description);
    // Focused Hold beats hovered Drive to its left.
    h.move_to(h.centre_of("Drive"));
    EXPECT_EQ(h.state.hint, texts::KNOBS[3].description);
    // Arrow keys step the focused knob by one unit, Shift by a tenth.
    const float hold = h.values[HOLD];
    h.press_key(ImGuiKey_UpArrow);
    EXPECT_FLOAT_EQ(h.values[HOLD], hold + 1.0f);
    h.shift = true;
    h.press_key(ImGuiKey_DownArrow);
    EXPECT_FLOAT_EQ(h.values[HOLD], hold + 1.0f - 0.1f);
    h.shift = false;
    // A click elsewhere moves focus away.
    h.click(ImVec2(5.0f, 300.0f));
    EXPECT_EQ(h.state.hint, DEFAULT_HINT);
}

TEST(Editor, EachWheelNotchOverAKnobIsOneStepAndOneGesture) {
    EditorHarness h;
    h.move_to(h.centre_of("Drive"));
    for (int notch = 0; notch < 5; ++notch)
        h.turn_wheel(1.0f);
    EXPECT_FLOAT_EQ(h.values[DRIVE], 5.0f);
    ASSERT_EQ(h.sink.edits.size(), 15u);
    for (std::size_t i = 0; i < 15; i += 3) {
        EXPECT_EQ(h.sink.edits[i], (Edit{"begin", DRIVE, 0.0f}));
        EXPECT_EQ(h.sink.edits[i + 1], (Edit{"set", DRIVE, static_cast<float>(i / 3 + 1)}));
        EXPECT_EQ(h.sink.edits[i + 2], (Edit{"end", DRIVE, 0.0f}));
    }
    h.shift = true;  // finer
    h.turn_wheel(-1.0f);
    EXPECT_FLOAT_EQ(h.values[DRIVE], 4.9f);
    h.shift = false;
    h.turn_wheel(-10.0f);  // stops at the end of the range
    EXPECT_EQ(h.values[DRIVE], 0.0f);
    // Away from the knobs the wheel changes nothing.
    h.sink.edits.clear();
    h.move_to(ImVec2(5.0f, 300.0f));
    h.turn_wheel(3.0f);
    EXPECT_TRUE(h.sink.edits.empty());
}

TEST(Editor, AValueTypedIntoAFieldIsReadAsTheHostReadsIt) {
    EditorHarness h;
    // The field under the Drive knob: a click below the dial turns it into
    // text entry.
    const ImRect dial = tarnwick::ui::kit().item_rects.at("Drive");
    for (float y = dial.Max.y + 4.0f; y < dial.Max.y + 70.0f && !tarnwick::ui::kit().editing_field;
         y += 4.0f)
        h.click(ImVec2(dial.GetCenter().x, y));
    ASSERT_NE(tarnwick::ui::kit().editing_field, 0u) << "no field under the Drive knob";
    h.frame();  // the entry takes the keyboard
    // What a host's text entry takes, the unit included, typed in one go
    // over the selected text; what it refuses leaves the value.
    struct Case {
        const char* typed;
        float value;
    };
    const Case cases[] = {{"3 dB", 3.0f}, {"  7.5 dB ", 7.5f}, {"40", 24.0f},
                          {"3dB", 24.0f}, {"nan", 24.0f},      {"+2", 2.0f}};
    for (const Case& c : cases) {
        h.ctrl = true;  // select all, then type over it
        h.press_key(ImGuiKey_A);
        h.ctrl = false;
        ImGui::GetIO().AddInputCharactersUTF8(c.typed);
        h.frame();
        EXPECT_EQ(h.values[DRIVE], c.value) << c.typed;
    }
}

TEST(Editor, TheWholeLayoutShowsAtAnySizeAndExtraHeightGoesToTheScope) {
    const auto rect = [](const char* name) { return tarnwick::ui::kit().item_rects.at(name); };
    float scope_at_smallest = 0.0f;
    for (const tarnwick::ui::WindowSize size :
         {EDITOR_MIN_SIZE, EDITOR_SIZE, tarnwick::ui::WindowSize{980, 900}}) {
        SCOPED_TRACE(::testing::Message() << size.width << " x " << size.height);
        EditorHarness h(size);
        h.frame();
        const float height = static_cast<float>(size.height);
        // The help line ends just above the bottom edge: nothing cut off, no
        // empty strip under it.
        EXPECT_LE(rect("help").Max.y, height - 8.0f);
        EXPECT_GE(rect("help").Max.y, height - 12.0f);
        EXPECT_LT(rect("scope").Max.y, rect("Drive").Min.y);
        const float scope = rect("scope").GetHeight();
        if (size.height == EDITOR_MIN_SIZE.height) scope_at_smallest = scope;
        EXPECT_FLOAT_EQ(scope - scope_at_smallest,
                        height - static_cast<float>(EDITOR_MIN_SIZE.height));
    }
}

TEST(Editor, PointerDownFollowsTheButtons) {
    EditorHarness h;
    h.button = true;
    h.frame();
    EXPECT_TRUE(h.state.pointer_down);
    h.button = false;
    h.frame();
    EXPECT_FALSE(h.state.pointer_down);
}

}  // namespace
}  // namespace ostrel::ui
