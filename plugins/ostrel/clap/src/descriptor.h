#pragma once

// Compile-time facts of the plug-in, each in one place.

#include <clap/plugin.h>

namespace ostrel {

inline constexpr const char* PLUGIN_ID = "com.tarnwick.ostrel";
inline constexpr clap_version_t PLUGIN_CLAP_VERSION{1, 2, 2};

/// The single descriptor the factory offers.
const clap_plugin_descriptor_t& plugin_descriptor();

}  // namespace ostrel
