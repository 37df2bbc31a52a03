#pragma once

// What VST3 hosts know Ostrel by. The class id never changes: projects refer
// to it.

#include "tarnwick/vst3/travesty.h"

namespace ostrel::vst3 {

inline constexpr v3_tuid CLASS_ID = V3_ID(0x4F535452, 0x454C2D54, 0x41524E57, 0x49434B31);
inline constexpr const char* CLASS_NAME = "Ostrel";
inline constexpr const char* VENDOR = "Tarnwick";
inline constexpr const char* CATEGORY = "Audio Module Class";
inline constexpr const char* SUBCATEGORIES = "Fx|Dynamics|Distortion";
inline constexpr const char* SDK_VERSION = "VST 3.7.14";

}  // namespace ostrel::vst3
