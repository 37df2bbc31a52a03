#pragma once

// The LV2 DSP instance: the face, the host's port buffers, and the control
// values last taken from them. The UI, given this instance by the host
// (instance access), reaches the face through it.

#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "inline_display.h"
#include "lv2_ids.h"
#include "ostrel/instance/plugin_face.h"

namespace ostrel::lv2 {

struct Lv2Plugin {
    Lv2Plugin(std::uint32_t channel_count, double rate, std::uint32_t max_block);

    char magic[sizeof INSTANCE_MAGIC];
    const std::uint32_t channels;
    const double sample_rate;
    const std::uint32_t max_block;
    PluginFace face;

    std::array<const float*, PARAM_COUNT> controls{};
    float* latency = nullptr;
    std::array<float*, READING_COUNT> readings{};
    std::array<const float*, 2> inputs{};
    std::array<float*, 2> outputs{};
    /// Each control port's value when it was last applied; a port applies
    /// again only when the host changes it (so a restored state is not
    /// overwritten by the old port values, whatever the host's order).
    /// The audio thread's, and a restore's (never beside run()).
    std::array<float, PARAM_COUNT> seen{};
    /// No block ran since activate.
    bool first_block = false;

    /// The host's inline display (Ardour's mixer strip), or null; and the
    /// picture's history, pixels and surface (the host's drawing thread's).
    const InlineDisplayHost* inline_display = nullptr;
    StripHistory strip;
    std::vector<std::uint32_t> strip_pixels;
    InlineDisplaySurface strip_surface{};

    /// The host's log (stderr without one).
    LV2_Log_Logger logger{};
    LV2_URID document_key = 0;
    LV2_URID atom_string = 0;
    LV2_URID atom_chunk = 0;

    /// The current port values count as applied (after a state restore).
    void take_ports_as_seen();
    /// The value the host set on control port `index` that is not applied
    /// yet, if any.
    std::optional<float> pending_port(std::size_t index) const;
};

/// The DSP instance behind an LV2 handle from instance access, or null when
/// it is not one of this build's.
inline Lv2Plugin* instance_of(void* handle) {
    auto* p = static_cast<Lv2Plugin*>(handle);
    return p != nullptr && std::memcmp(p->magic, INSTANCE_MAGIC, sizeof INSTANCE_MAGIC) == 0
               ? p
               : nullptr;
}

/// The two plug-ins' descriptors: 0 stereo, 1 mono.
const LV2_Descriptor* descriptor(std::uint32_t index);

}  // namespace ostrel::lv2
