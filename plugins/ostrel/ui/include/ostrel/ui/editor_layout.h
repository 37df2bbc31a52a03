#pragma once

// Where the editor's named controls lie, as a frame lays them out: for tests
// and tools that point at a control by its name instead of by a position
// that a layout change would move.

#include <map>
#include <string>

#include <imgui.h>

#include "ostrel/ui/editor_facts.h"

namespace ostrel::ui {

/// A control's place in logical points (x right, y down from the top-left).
struct ControlRect {
    float x0, y0, x1, y1;
    float centre_x() const { return (x0 + x1) * 0.5f; }
    float centre_y() const { return (y0 + y1) * 0.5f; }
};

/// Every named control (the knobs by their labels, each knob's value field
/// as "<label> value", the listen buttons, "BYPASS", "scope", "help", the
/// "resize corner") in an editor window of `size`, from one headless frame.
std::map<std::string, ControlRect> editor_layout(tarnwick::ui::WindowSize size = EDITOR_SIZE);

}  // namespace ostrel::ui
