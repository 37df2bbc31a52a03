#pragma once

// What hosts, packages and users know Ostrel by, in every format: the CLAP
// descriptor, the VST3 factory, the LV2 bundle's Turtle and the state's
// version all read this one table. Ids and URIs never change: projects and
// presets refer to them.

#include <array>
#include <cstdint>

#include "ostrel_version.h"

namespace ostrel::identity {

inline constexpr const char* NAME = "Ostrel";
inline constexpr const char* VENDOR = "Tarnwick";
inline constexpr const char* DESCRIPTION =
    "Clips the top as hard as you like while the sub passes clean";
/// The plug-in's home page, manual and support pages: none yet.
inline constexpr const char* URL = "";
/// "major.minor.micro", from the project's version in the build.
inline constexpr const char* VERSION = PLUGIN_VERSION;

// ---- CLAP ------------------------------------------------------------------------------
inline constexpr const char* CLAP_ID = "com.tarnwick.ostrel";
inline constexpr const char* CLAP_PRESET_PROVIDER_ID = "com.tarnwick.ostrel.factory-presets";
inline constexpr const char* CLAP_PRESET_PROVIDER_NAME = "Ostrel factory presets";

// ---- VST3 ------------------------------------------------------------------------------
/// The class id as its four 32-bit words ("OSTREL-TARNWICK1").
inline constexpr std::array<std::uint32_t, 4> VST3_CLASS_ID{0x4F535452, 0x454C2D54, 0x41524E57,
                                                            0x49434B31};
inline constexpr const char* VST3_SUBCATEGORIES = "Fx|Dynamics|Distortion";

// ---- LV2 (a namespace of its own: LV2's headers take the LV2_ names) ----------------
namespace lv2 {
inline constexpr const char* STEREO_URI = "urn:tarnwick:ostrel";
inline constexpr const char* MONO_URI = "urn:tarnwick:ostrel-mono";
inline constexpr const char* MONO_NAME = "Ostrel Mono";
inline constexpr const char* UI_URI = "urn:tarnwick:ostrel#ui";
/// The state's one property: the saved-state document.
inline constexpr const char* DOCUMENT_KEY = "urn:tarnwick:ostrel#document";
/// A factory preset's URI is this followed by its key.
inline constexpr const char* PRESET_PREFIX = "urn:tarnwick:ostrel:preset:";
inline constexpr const char* PROJECT_URI = "urn:tarnwick:ostrel:project";
inline constexpr const char* VENDOR_URI = "urn:tarnwick";
}  // namespace lv2

}  // namespace ostrel::identity
