#pragma once

// Ostrel's editor: header with the listen selector, status panel and scope,
// the knob row and the help line, drawn afresh every frame.

#include <imgui.h>
#include <imgui_internal.h>

#include <functional>
#include <string>

#include "ostrel/ui/editor_state.h"

namespace ostrel::ui {

/// Draws the whole editor into the current window, whose layout starts at its
/// top-left corner.
void draw_editor(ControlValues& values, EditorState& state);

/// A framed panel around `contents` (14-point margin, 1-point outline, a
/// gradient fill behind); `contents` gets the width available inside. Returns
/// the outer rectangle.
ImRect panel(const std::function<void(float content_width)>& contents);

void header_row(ControlValues& values, EditorState& state);
void listen_selector(bool& bypass, ListenMode& listen_mode, float right_edge, float row_top,
                     float row_height);
void knob_panel(float content_width, ControlValues& values, EditorState& state);
/// The status readings, at least `height` high; returns the height used.
float status_panel(const ControlValues& values, const MeterSnapshot& snapshot, float height);
void scope_panel(float content_width, float height, const ControlValues& values,
                 const MeterSnapshot& snapshot);

/// Every text the status panel shows for a snapshot and the current ceiling.
struct StatusTexts {
    std::string low_end;  ///< the big reading
    bool low_end_known = false;
    std::string comparison;
    std::string top_clipped;
    std::string sub_and_room;
    bool warning = false;
    std::string in_level;
    std::string out_level;
    std::string footer;
};
StatusTexts status_texts(const ControlValues& values, const MeterSnapshot& snapshot);

/// The scope's span text ("43 ms" at 48 kHz) and ceiling label.
std::string scope_span_text(const MeterSnapshot& snapshot);
std::string ceiling_label(float ceiling_db);

}  // namespace ostrel::ui
