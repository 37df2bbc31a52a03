#pragma once

// The records the editor's drawing code shares with its glue: the frame's
// working copy of the parameter values and the editor's per-instance state.

#include <array>
#include <string>

#include "ostrel/core/listen_mode.h"
#include "ostrel/core/meter_snapshot.h"

namespace ostrel::ui {

inline constexpr const char* DEFAULT_HINT =
    "Put Ostrel last on the master or the bass bus. Raise Drive until the top clips as hard as "
    "you want.";

/// One frame's copy of the six parameter values, in plain units.
struct ControlValues {
    float drive = 0.0f;
    float ceiling = -0.3f;
    float split = 120.0f;
    float hold = 60.0f;
    float soft = 0.0f;
    bool bypass = false;

    float& float_field(std::size_t index);
    float float_field(std::size_t index) const;
};

inline constexpr std::size_t FLOAT_CONTROL_COUNT = 5;

/// The snapshot the displays show before the first record arrives.
MeterSnapshot initial_snapshot();

/// Lives as long as the plug-in instance, across window openings.
struct EditorState {
    std::string hint = DEFAULT_HINT;
    MeterSnapshot snapshot = initial_snapshot();
    bool pointer_down = false;
    ListenMode listen_mode = ListenMode::Normal;
    std::array<bool, FLOAT_CONTROL_COUNT> gesture_open{};
};

/// Where the gesture rule sends the host edits (plain values; bypass as 0/1).
class ParamEditSink {
  public:
    virtual ~ParamEditSink() = default;
    /// index 0..4: drive, ceiling, split, hold, soft; 5: bypass.
    virtual void begin_gesture(std::size_t index) = 0;
    virtual void set_value(std::size_t index, float plain) = 0;
    virtual void end_gesture(std::size_t index) = 0;
};

inline constexpr std::size_t BYPASS_CONTROL = 5;

/// Turns a frame's edits into gestures: a drag is one gesture from its first
/// change to the first frame without a held button; a change made with no
/// button held is begin, set and end in one frame.
void apply_gesture_rule(const ControlValues& before, const ControlValues& after, bool held,
                        std::array<bool, FLOAT_CONTROL_COUNT>& open, ParamEditSink& sink);

}  // namespace ostrel::ui
