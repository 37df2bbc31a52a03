#pragma once

// What VST3 hosts know Ostrel by, from the plug-in's identity, and the VST3
// facts of the kind of class it is.

#include "ostrel/identity/identity.h"
#include "tarnwick/vst3/travesty.h"

namespace ostrel::vst3 {

inline constexpr v3_tuid CLASS_ID = V3_ID(identity::VST3_CLASS_ID[0], identity::VST3_CLASS_ID[1],
                                          identity::VST3_CLASS_ID[2], identity::VST3_CLASS_ID[3]);
inline constexpr const char* CLASS_NAME = identity::NAME;
inline constexpr const char* VENDOR = identity::VENDOR;
inline constexpr const char* CATEGORY = "Audio Module Class";
inline constexpr const char* SUBCATEGORIES = identity::VST3_SUBCATEGORIES;
inline constexpr const char* SDK_VERSION = "VST 3.7.14";

}  // namespace ostrel::vst3
