#pragma once

// The records the editor's drawing code shares with its glue: the frame's
// working copy of the parameter values and the editor's per-instance state.

#include <array>
#include <optional>
#include <string>

#include "ostrel/core/listen_mode.h"
#include "ostrel/core/meter_snapshot.h"
#include "ostrel/core/param_table.h"
#include "ostrel/core/param_values.h"

namespace ostrel::ui {

inline constexpr const char* DEFAULT_HINT =
    "Put Ostrel last on the master or the bass bus. Raise Drive until the top clips as hard as "
    "you want.";

/// One frame's copy of the parameter values, in plain units and host order
/// (the bypass switch as 0 or 1).
struct ControlValues {
    std::array<float, PARAM_COUNT> plain = default_values();

    float& operator[](std::size_t index) { return plain[index]; }
    float operator[](std::size_t index) const { return plain[index]; }
    bool bypass() const { return switch_on(plain[BYPASS]); }
};

/// The snapshot the displays show before the first record arrives.
MeterSnapshot initial_snapshot();

/// A right-click on a knob: the host's menu for its parameter, at the
/// pointer (points from the editor's top-left corner).
struct MenuRequest {
    std::size_t param;
    float x;
    float y;
};

/// Lives as long as the plug-in instance, across window openings.
struct EditorState {
    /// The last frame's right-click on a knob, for the glue to hand the host.
    std::optional<MenuRequest> menu_request;
    std::string hint = DEFAULT_HINT;
    MeterSnapshot snapshot = initial_snapshot();
    bool pointer_down = false;
    ListenMode listen_mode = ListenMode::Normal;
    std::array<bool, PARAM_COUNT> gesture_open{};
    /// The height of what lies below the displays (the knob panel, the
    /// separator and the help line) as last drawn, or 0 before the first
    /// frame: the displays take the rest of the window's height.
    float below_displays_height = 0.0f;
};

/// Where the gesture rule sends the host edits (plain values; a switch as 0/1).
class ParamEditSink {
  public:
    virtual ~ParamEditSink() = default;
    /// `index` is the parameter's host index (ParamIndex).
    virtual void begin_gesture(std::size_t index) = 0;
    virtual void set_value(std::size_t index, float plain) = 0;
    virtual void end_gesture(std::size_t index) = 0;
};

/// Turns a frame's edits into gestures: a drag is one gesture from its first
/// change to the first frame without a held button; a change made with no
/// button held, and any change of a switch, is begin, set and end in one frame.
void apply_gesture_rule(const ControlValues& before, const ControlValues& after, bool held,
                        std::array<bool, PARAM_COUNT>& open, ParamEditSink& sink);

}  // namespace ostrel::ui
