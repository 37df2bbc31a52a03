#include "descriptor.h"

namespace ostrel {

const clap_plugin_descriptor_t& plugin_descriptor() {
    static const char* features[] = {"audio-effect", "distortion", "limiter", "mastering",
                                     "stereo",       "mono",       nullptr};
    static const clap_plugin_descriptor_t descriptor{
        PLUGIN_CLAP_VERSION,   PLUGIN_ID, identity::NAME, identity::VENDOR,
        identity::URL,         nullptr,   nullptr,        identity::VERSION,
        identity::DESCRIPTION, features,
    };
    return descriptor;
}

}  // namespace ostrel
