#pragma once

// The editor's own texts.

#include "ostrel/core/param_table.h"

namespace ostrel::ui::texts {

inline constexpr const char* TITLE = "OSTREL";
inline constexpr const char* SUBTITLE = "SUB-SAFE CLIPPER";
inline constexpr const char* WARNING =
    "The sub alone reaches the ceiling: the top has no room and the safety clip cuts the sub. "
    "Lower Drive or the sub.";
inline constexpr const char* SCOPE_TITLE = "OUTPUT \xC2\xB7 SUB \xC2\xB7 ROOM FOR THE TOP";
inline constexpr const char* EM_DASH = "\xE2\x80\x94";
inline constexpr const char* DOT = " \xC2\xB7 ";

/// A knob's parameter (name, range, default and unit come from the table)
/// and the help line shown while it is hovered or focused.
struct KnobText {
    ParamIndex param;
    const char* description;
};

inline constexpr KnobText KNOBS[] = {
    {DRIVE, "Gain into the clipper. The sub rises with it: watch the room it leaves."},
    {CEILING, "Highest output peak. The sub keeps its level; the top gets what is left."},
    {SPLIT,
     "Below this the sub passes without clipping. Set it above the highest sub note, or at "
     "Tollick's Split."},
    {HOLD,
     "How long the sub's peak keeps its room. Longer than half a period of the lowest note keeps "
     "the top from pumping with the sub."},
    {SOFT, "Knee of the top's clip. 0 % is a hard clip, 100 % a soft curve."},
};

struct ListenText {
    const char* label;
    const char* tooltip;
};
inline constexpr ListenText LISTEN_OSTREL{"OSTREL", "Hear Ostrel."};
inline constexpr ListenText LISTEN_PLAIN{
    "PLAIN", "Hear a plain clipper at the same settings, to compare the low end. Not saved."};
inline constexpr ListenText LISTEN_DELTA{"DELTA", "Hear what Ostrel takes away. Not saved."};
inline constexpr ListenText BYPASS{"BYPASS", "Crossfade to the input, delayed by the latency."};

}  // namespace ostrel::ui::texts
