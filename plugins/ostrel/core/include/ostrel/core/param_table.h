#pragma once

// The one table of Ostrel's parameters. The engine's default settings and
// ranges, the host's parameter list, the saved state and the editor's controls
// all derive from it; adding a parameter is one row here plus its engine use.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ostrel {

/// How a value reads as text: its number followed by the unit, or On/Off.
enum class TextFormat : std::uint8_t { Number, OnOff };

/// Fixed description of one parameter (plain data).
struct ParamInfo {
    const char* id;    ///< saved-state key; the host id is hashed from it
    const char* name;  ///< display name
    const char* unit;  ///< appended to value texts, leading space included
    float min;
    float max;
    float skew;  ///< 1 for linear, 0.5 gives the lower range more travel
    float default_value;
    std::uint32_t steps;  ///< 0 continuous; 1 a switch (0 off, 1 on)
    bool is_bypass;       ///< the host's bypass switch
    TextFormat text;

    constexpr bool stepped() const { return steps > 0; }
};

/// Host order of the parameters.
enum ParamIndex : std::size_t { DRIVE, CEILING, SPLIT, HOLD, SOFT, BYPASS, PARAM_COUNT };

inline constexpr std::array<ParamInfo, PARAM_COUNT> PARAMS{{
    {"drive", "Drive", " dB", 0.0f, 24.0f, 1.0f, 0.0f, 0, false, TextFormat::Number},
    {"ceiling", "Ceiling", " dB", -12.0f, 0.0f, 1.0f, -0.3f, 0, false, TextFormat::Number},
    {"split", "Split", " Hz", 40.0f, 300.0f, 0.5f, 120.0f, 0, false, TextFormat::Number},
    {"hold", "Hold", " ms", 10.0f, 300.0f, 0.5f, 60.0f, 0, false, TextFormat::Number},
    {"soft", "Soft", " %", 0.0f, 100.0f, 1.0f, 0.0f, 0, false, TextFormat::Number},
    {"bypass", "Bypass", "", 0.0f, 1.0f, 1.0f, 0.0f, 1, true, TextFormat::OnOff},
}};

/// The parameters in ascending byte order of their ids: the saved state's order.
constexpr std::array<std::size_t, PARAM_COUNT> saved_order() {
    std::array<std::size_t, PARAM_COUNT> order{};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        order[i] = i;
    for (std::size_t i = 1; i < PARAM_COUNT; ++i) {
        for (std::size_t j = i; j > 0; --j) {
            if (std::string_view(PARAMS[order[j - 1]].id) <= std::string_view(PARAMS[order[j]].id))
                break;
            const std::size_t swap = order[j];
            order[j] = order[j - 1];
            order[j - 1] = swap;
        }
    }
    return order;
}

/// The default plain values in host order (a switch as 0 or 1).
constexpr std::array<float, PARAM_COUNT> default_values() {
    std::array<float, PARAM_COUNT> values{};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        values[i] = PARAMS[i].default_value;
    return values;
}

// What saved projects depend on: the ids, their order and the kinds.
static_assert(saved_order() ==
              std::array<std::size_t, PARAM_COUNT>{BYPASS, CEILING, DRIVE, HOLD, SOFT, SPLIT});
static_assert(std::string_view(PARAMS[DRIVE].id) == "drive" &&
              std::string_view(PARAMS[CEILING].id) == "ceiling" &&
              std::string_view(PARAMS[SPLIT].id) == "split" &&
              std::string_view(PARAMS[HOLD].id) == "hold" &&
              std::string_view(PARAMS[SOFT].id) == "soft" &&
              std::string_view(PARAMS[BYPASS].id) == "bypass");
static_assert(PARAMS[BYPASS].stepped() && PARAMS[BYPASS].is_bypass);

}  // namespace ostrel
