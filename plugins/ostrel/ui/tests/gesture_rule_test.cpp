#include <gtest/gtest.h>

#include <cmath>

#include "editor_harness.h"

namespace ostrel::ui {
namespace {

using test::Edit;
using test::RecordingSink;

TEST(GestureRule, HeldDragKeepsOneGestureOpen) {
    RecordingSink sink;
    std::array<bool, PARAM_COUNT> open{};
    ControlValues a, b;
    b[HOLD] = 70.0f;
    apply_gesture_rule(a, b, true, open, sink);   // begin, set
    apply_gesture_rule(b, b, true, open, sink);   // held still: nothing
    apply_gesture_rule(b, b, false, open, sink);  // released: end without set
    const std::vector<Edit> want{{"begin", 3, 0.0f}, {"set", 3, 70.0f}, {"end", 3, 0.0f}};
    EXPECT_EQ(sink.edits, want);
    EXPECT_FALSE(open[3]);
}

TEST(GestureRule, UnheldChangesAreCompleteAndOnlyForWhatChanged) {
    RecordingSink sink;
    std::array<bool, PARAM_COUNT> open{};
    ControlValues a, b;
    b[SOFT] = 50.0f;
    apply_gesture_rule(a, b, false, open, sink);
    const std::vector<Edit> want{{"begin", 4, 0.0f}, {"set", 4, 50.0f}, {"end", 4, 0.0f}};
    EXPECT_EQ(sink.edits, want);

    // A NaN on either side counts as a change.
    sink.edits.clear();
    ControlValues n = a;
    n[DRIVE] = std::nanf("");
    apply_gesture_rule(n, n, false, open, sink);
    EXPECT_EQ(sink.edits.size(), 3u);
}

}  // namespace
}  // namespace ostrel::ui
