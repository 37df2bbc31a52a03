#pragma once

// The editor's own texts.

namespace ostrel::ui::texts {

inline constexpr const char* TITLE = "OSTREL";
inline constexpr const char* SUBTITLE = "SUB-SAFE CLIPPER";
inline constexpr const char* WARNING =
    "The sub alone reaches the ceiling: the top has no room and the safety clip cuts the sub. "
    "Lower Drive or the sub.";
inline constexpr const char* SCOPE_TITLE = "OUTPUT \xC2\xB7 SUB \xC2\xB7 ROOM FOR THE TOP";
inline constexpr const char* EM_DASH = "\xE2\x80\x94";
inline constexpr const char* DOT = " \xC2\xB7 ";

struct KnobText {
    const char* label;
    float min;
    float max;
    float default_value;
    const char* unit;
    const char* description;
};

inline constexpr KnobText KNOBS[5] = {
    {"Drive", 0.0f, 24.0f, 0.0f, " dB",
     "Gain into the clipper. The sub rises with it: watch the room it leaves."},
    {"Ceiling", -12.0f, 0.0f, -0.3f, " dB",
     "Highest output peak. The sub keeps its level; the top gets what is left."},
    {"Split", 40.0f, 300.0f, 120.0f, " Hz",
     "Below this the sub passes without clipping. Set it above the highest sub note, or at "
     "Tollick's Split."},
    {"Hold", 10.0f, 300.0f, 60.0f, " ms",
     "How long the sub's peak keeps its room. Longer than half a period of the lowest note keeps "
     "the top from pumping with the sub."},
    {"Soft", 0.0f, 100.0f, 0.0f, " %",
     "Knee of the top's clip. 0 % is a hard clip, 100 % a soft curve."},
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
