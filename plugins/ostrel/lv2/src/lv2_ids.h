#pragma once

// Ostrel's LV2 side, shared by the DSP, the UI and the Turtle writer: the
// URIs (from the plug-in's identity), the port layout and the binaries.

#include <cstdint>

#include "ostrel/core/param_table.h"
#include "ostrel/identity/identity.h"

namespace ostrel::lv2 {

inline constexpr const char* STEREO_URI = identity::lv2::STEREO_URI;
inline constexpr const char* MONO_URI = identity::lv2::MONO_URI;
inline constexpr const char* UI_URI = identity::lv2::UI_URI;
inline constexpr const char* DOCUMENT_KEY = identity::lv2::DOCUMENT_KEY;
inline constexpr const char* PRESET_PREFIX = identity::lv2::PRESET_PREFIX;

inline constexpr const char* DSP_BINARY = "ostrel_dsp.so";
inline constexpr const char* UI_BINARY = "ostrel_ui.so";

// Ports: the parameters the first release had (the six, in host order), the
// latency, the audio inputs and outputs (stereo: left, right), then any
// parameter added since, in host order. A new parameter takes a new port
// after all of these: no port of a session made before moves.
inline constexpr std::uint32_t FIRST_RELEASE_PARAMS = 6;
static_assert(PARAM_COUNT >= FIRST_RELEASE_PARAMS, "a released parameter keeps its port");
inline constexpr std::uint32_t LATENCY_PORT = FIRST_RELEASE_PARAMS;
inline constexpr std::uint32_t FIRST_AUDIO_PORT = FIRST_RELEASE_PARAMS + 1;
constexpr std::uint32_t input_port(std::uint32_t channel) {
    return FIRST_AUDIO_PORT + channel;
}
constexpr std::uint32_t output_port(std::uint32_t channels, std::uint32_t channel) {
    return FIRST_AUDIO_PORT + channels + channel;
}
/// The port of parameter `index` (host order).
constexpr std::uint32_t param_port(std::size_t index, std::uint32_t channels) {
    return index < FIRST_RELEASE_PARAMS
               ? static_cast<std::uint32_t>(index)
               : FIRST_AUDIO_PORT + 2 * channels +
                     static_cast<std::uint32_t>(index - FIRST_RELEASE_PARAMS);
}
/// The parameter on a port, or PARAM_COUNT for a port that carries none.
constexpr std::size_t param_on_port(std::uint32_t port, std::uint32_t channels) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (param_port(i, channels) == port) return i;
    }
    return PARAM_COUNT;
}

/// The meters' readings, as output control ports after every port above
/// (a parameter added after them takes a port after them).
enum ReadingIndex : std::size_t {
    TOP_CLIPPED,
    LOW_END_CHANGED,
    SUB_PEAK,
    ROOM_LEFT,
    INPUT_PEAK,
    OUTPUT_PEAK,
    READING_COUNT
};
struct ReadingPort {
    const char* symbol;
    const char* name;
    /// What a host's meter spans; a reading beyond it is written at its end.
    float minimum;
    float maximum;
};
inline constexpr ReadingPort READING_PORTS[READING_COUNT] = {
    {"top_clipped", "Top clipped by", 0.0f, 60.0f},
    {"low_end_changed", "Low end changed by", -120.0f, 20.0f},
    {"sub_peak", "Sub peak", -120.0f, 24.0f},
    {"room_left", "Room left", 0.0f, 120.0f},
    {"input_peak", "Input peak", -120.0f, 24.0f},
    {"output_peak", "Output peak", -120.0f, 24.0f},
};
constexpr std::uint32_t reading_port(std::size_t reading, std::uint32_t channels) {
    return FIRST_AUDIO_PORT + 2 * channels +
           static_cast<std::uint32_t>(PARAM_COUNT - FIRST_RELEASE_PARAMS + reading);
}

constexpr std::uint32_t port_count(std::uint32_t channels) {
    return reading_port(READING_COUNT, channels);
}

/// What the DSP instance begins with, so the UI can tell it was handed one
/// of this very build (instance access gives it a bare pointer).
inline constexpr char INSTANCE_MAGIC[16] = "ostrel-lv2-dsp1";

}  // namespace ostrel::lv2
