#pragma once

// Ostrel's factory presets, the one table every format's presets come from
// (CLAP preset discovery, VST3 preset files, LV2 presets). Each is a starting
// point for one place Ostrel is used: the values it sets, by parameter id (a
// parameter it does not name takes its default: Bypass stays off), a name,
// and what to adjust first.

#include <array>
#include <cstddef>
#include <string_view>

#include "ostrel/core/param_table.h"

namespace ostrel {

/// One value a preset sets: the parameter's id and its plain value.
struct PresetValue {
    const char* id = nullptr;
    float plain = 0.0f;
};

/// The index of the parameter whose id is `id`, or PARAM_COUNT.
constexpr std::size_t param_index_of(std::string_view id) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (id == PARAMS[i].id) return i;
    }
    return PARAM_COUNT;
}

struct FactoryPreset {
    const char* key;          ///< stable: a CLAP load key, a file name, an LV2 URI's end
    const char* name;         ///< what a host's preset browser shows (also a file name)
    const char* description;  ///< what it is for and what to adjust first
    const char* category;     ///< one word for hosts that sort presets
    std::array<const char*, 3> features;       ///< tags for preset browsers (null-padded)
    std::array<PresetValue, PARAM_COUNT> set;  ///< the values it sets (null-padded)

    /// Every parameter's plain value in host order: the defaults, and over
    /// them the values the preset sets.
    constexpr std::array<float, PARAM_COUNT> values() const {
        std::array<float, PARAM_COUNT> plain = default_values();
        for (const PresetValue& v : set) {
            if (v.id != nullptr && param_index_of(v.id) < PARAM_COUNT)
                plain[param_index_of(v.id)] = v.plain;
        }
        return plain;
    }
};

inline constexpr std::array<FactoryPreset, 8> FACTORY_PRESETS{{
    {"master-gentle",
     "Master Gentle",
     "Shaves the loudest peaks of a finished mix and leaves its sub alone. Raise Drive until "
     "the top is clipped by 1 to 2 dB.",
     "Mastering",
     {"mastering", "mix", "gentle"},
     {{{"drive", 2.0f}, {"ceiling", -1.0f}, {"split", 100.0f}, {"hold", 80.0f}, {"soft", 60.0f}}}},
    {"master-loud",
     "Master Loud",
     "A loud master: the top clipped hard into the room the sub leaves. Set Drive for the "
     "loudness, then Split just above the lowest bass note; a true-peak limiter after it "
     "catches the peaks between samples.",
     "Mastering",
     {"mastering", "mix", "loud"},
     {{{"drive", 8.0f}, {"ceiling", -1.0f}, {"split", 110.0f}, {"hold", 80.0f}, {"soft", 30.0f}}}},
    {"bass-bus",
     "Bass Bus",
     "Evens out a bass bus: the attacks clipped, the fundamental untouched. Adjust Drive, "
     "then Split to sit between the fundamental and its harmonics.",
     "Bass",
     {"bass", "bus", nullptr},
     {{{"drive", 7.0f}, {"ceiling", -1.0f}, {"split", 120.0f}, {"hold", 80.0f}, {"soft", 20.0f}}}},
    {"808-sub",
     "808 and Sub Bass",
     "Long 808s and sub basses: the sub passes clean, the click and the distortion above it "
     "are clipped. Set Split above the highest 808 note, Hold longer for slow glides.",
     "Bass",
     {"bass", "808", "sub"},
     {{{"drive", 8.0f}, {"ceiling", -1.0f}, {"split", 150.0f}, {"hold", 150.0f}, {"soft", 10.0f}}}},
    {"synth-bass",
     "Synth Bass",
     "Bright synth basses: the upper harmonics clipped softly, the low end kept. Adjust "
     "Soft for the grit, then Drive.",
     "Bass",
     {"bass", "synth", nullptr},
     {{{"drive", 8.0f}, {"ceiling", -1.0f}, {"split", 180.0f}, {"hold", 60.0f}, {"soft", 40.0f}}}},
    {"drum-bus",
     "Drum Bus",
     "Punchier drums: transients clipped hard, the kick's body kept. Raise Drive until the "
     "snare starts to flatten; lower Split if the kick's click should be clipped too.",
     "Drums",
     {"drums", "bus", "punch"},
     {{{"drive", 6.0f}, {"ceiling", -0.5f}, {"split", 90.0f}, {"hold", 30.0f}, {"soft", 0.0f}}}},
    {"smooth-top",
     "Smooth Top",
     "A soft knee for cymbals and vocals on a mix: louder without harshness. Adjust Drive; "
     "lower Soft for more bite.",
     "Mastering",
     {"mix", "soft", "smooth"},
     {{{"drive", 5.0f}, {"ceiling", -0.8f}, {"split", 120.0f}, {"hold", 60.0f}, {"soft", 100.0f}}}},
    {"safety-clip",
     "Safety Clip",
     "No drive: only catches the overs above the ceiling, a last stage before export. Set "
     "Ceiling to the sample peak you deliver.",
     "Mastering",
     {"mastering", "safety", nullptr},
     {{{"drive", 0.0f}, {"ceiling", -0.3f}, {"split", 120.0f}, {"hold", 60.0f}, {"soft", 0.0f}}}},
}};

/// Every value a preset sets names a parameter once and lies within its
/// range, and Bypass stays off.
constexpr bool preset_is_sound(const FactoryPreset& preset) {
    for (std::size_t v = 0; v < preset.set.size(); ++v) {
        const PresetValue& value = preset.set[v];
        if (value.id == nullptr) continue;
        const std::size_t i = param_index_of(value.id);
        if (i == PARAM_COUNT || !(value.plain >= PARAMS[i].min && value.plain <= PARAMS[i].max))
            return false;
        for (std::size_t w = 0; w < v; ++w) {
            if (preset.set[w].id != nullptr && std::string_view(preset.set[w].id) == value.id)
                return false;
        }
    }
    return preset.values()[BYPASS] == 0.0f;
}

/// Every preset sound, keys unique.
constexpr bool presets_are_sound() {
    for (std::size_t p = 0; p < FACTORY_PRESETS.size(); ++p) {
        if (!preset_is_sound(FACTORY_PRESETS[p])) return false;
        for (std::size_t q = 0; q < p; ++q) {
            if (std::string_view(FACTORY_PRESETS[q].key) == FACTORY_PRESETS[p].key) return false;
        }
    }
    return true;
}
static_assert(presets_are_sound());

}  // namespace ostrel
