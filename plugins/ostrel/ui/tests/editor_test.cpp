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

TEST(Editor, AValueTypedIntoAFieldIsSetWhenTheEntryIsFinished) {
    // Read as the host's entry reads it (the unit too), a decimal comma as
    // the point; a text that reads as no value leaves the value as it was,
    // and so does Escape. Nothing is set while typing: never a prefix.
    enum class End { Return, ClickElsewhere, Escape };
    struct Case {
        const char* typed;
        End end;
        float value;
    };
    const Case cases[] = {
        {"3 dB", End::Return, 3.0f},  {"  7.5 dB ", End::Return, 7.5f},
        {"40", End::Return, 24.0f},   {"3dB", End::Return, 24.0f},
        {"nan", End::Return, 24.0f},  {"+2", End::Return, 2.0f},
        {"12,5", End::Return, 12.5f}, {"6,5 dB", End::ClickElsewhere, 6.5f},
        {"1,5", End::Return, 1.5f},   {"1,2.5", End::Return, 1.5f},
        {"9", End::Escape, 1.5f},     {"-0,3", End::Return, 0.0f},
    };
    EditorHarness h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const float before = h.values[DRIVE];
        h.click(h.centre_of("Drive value"));
        ASSERT_NE(tarnwick::ui::kit().editing_field, 0u) << "the field did not open";
        h.frame();      // the entry takes the keyboard
        h.ctrl = true;  // select all, then type over it
        h.press_key(ImGuiKey_A);
        h.ctrl = false;
        ImGui::GetIO().AddInputCharactersUTF8(c.typed);
        h.frame();
        EXPECT_EQ(h.values[DRIVE], before) << "set while typing";
        if (c.end == End::Return) h.press_key(ImGuiKey_Enter);
        if (c.end == End::Escape) h.press_key(ImGuiKey_Escape);
        if (c.end == End::ClickElsewhere) h.click(h.centre_of("scope"));
        h.frame();
        EXPECT_EQ(h.values[DRIVE], c.value);
        EXPECT_EQ(tarnwick::ui::kit().editing_field, 0u) << "still typing";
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
