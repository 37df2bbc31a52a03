#pragma once

// The CLAP descriptor, from the plug-in's identity.

#include <clap/plugin.h>

#include "ostrel/identity/identity.h"

namespace ostrel {

inline constexpr const char* PLUGIN_ID = identity::CLAP_ID;
/// The CLAP version the plug-in speaks.
inline constexpr clap_version_t PLUGIN_CLAP_VERSION{1, 2, 2};

/// The single descriptor the factory offers.
const clap_plugin_descriptor_t& plugin_descriptor();

}  // namespace ostrel
