// The LV2 shell's DSP side: instantiation from the host's features, port
// connection, run with the control ports applied as they change and the
// readings written out, the state extension carrying the saved-state
// document, and the picture for the host's mixer strip.

#include "lv2_plugin.h"

#include "ostrel/strip/strip_picture.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2_util.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace ostrel::lv2 {
namespace {

/// Without the host's word on it, blocks up to this long run in one piece
/// (longer ones in pieces).
constexpr std::uint32_t DEFAULT_MAX_BLOCK = 4096;

/// The longest block the host promises (buf-size options), or the default.
std::uint32_t max_block_of(const LV2_Options_Option* options, LV2_URID_Map* map) {
    if (options == nullptr || map == nullptr) return DEFAULT_MAX_BLOCK;
    const LV2_URID max_length = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
    const LV2_URID atom_int = map->map(map->handle, LV2_ATOM__Int);
    for (; options->key != 0; ++options) {
        if (options->key == max_length && options->type == atom_int &&
            options->size == sizeof(std::int32_t)) {
            const std::int32_t value = *static_cast<const std::int32_t*>(options->value);
            if (value > 0) return static_cast<std::uint32_t>(value);
        }
    }
    return DEFAULT_MAX_BLOCK;
}

Lv2Plugin& self(LV2_Handle handle) {
    return *static_cast<Lv2Plugin*>(handle);
}

void log_faults(Lv2Plugin& p) {
    p.face.log_new_faults([&p](std::uint32_t, const char* message) {
        if (message != nullptr) lv2_log_warning(&p.logger, "%s\n", message);
    });
}

template <std::uint32_t CHANNELS>
LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
    LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    const LV2_Options_Option* options = nullptr;
    const InlineDisplayHost* inline_display = nullptr;
    (void)lv2_features_query(features, LV2_URID__map, &map, false, LV2_LOG__log, &log, false,
                             LV2_OPTIONS__options, &options, false, INLINE_DISPLAY_QUEUE_DRAW,
                             &inline_display, false, nullptr);
    if (!PluginFace::accepts_rate(rate)) return nullptr;
    auto* p = new (std::nothrow) Lv2Plugin(CHANNELS, rate, max_block_of(options, map));
    if (p == nullptr) return nullptr;
    if (inline_display != nullptr && inline_display->queue_draw != nullptr) {
        p->inline_display = inline_display;
    }
    // Log types need the map: without it, messages go to stderr.
    lv2_log_logger_init(&p->logger, map, map != nullptr ? log : nullptr);
    // Without the host's URID map there is no state (hosts that render files
    // need none); the sound is the same.
    if (map != nullptr) {
        p->document_key = map->map(map->handle, DOCUMENT_KEY);
        p->atom_string = map->map(map->handle, LV2_ATOM__String);
        p->atom_chunk = map->map(map->handle, LV2_ATOM__Chunk);
    }
    return p;
}

void connect_port(LV2_Handle handle, std::uint32_t port, void* data) {
    Lv2Plugin& p = self(handle);
    if (const std::size_t param = param_on_port(port, p.channels); param < PARAM_COUNT) {
        p.controls[param] = static_cast<const float*>(data);
    } else if (port == LATENCY_PORT) {
        p.latency = static_cast<float*>(data);
    } else if (port >= reading_port(0, p.channels) &&
               port < reading_port(READING_COUNT, p.channels)) {
        p.readings[port - reading_port(0, p.channels)] = static_cast<float*>(data);
    } else if (port >= input_port(0) && port < input_port(p.channels)) {
        p.inputs[port - input_port(0)] = static_cast<const float*>(data);
    } else if (port >= output_port(p.channels, 0) && port < output_port(p.channels, p.channels)) {
        p.outputs[port - output_port(p.channels, 0)] = static_cast<float*>(data);
    }
}

/// Applies each control port the host changed since it was last applied.
void apply_changed_ports(Lv2Plugin& p) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        const std::optional<float> value = p.pending_port(i);
        if (!value) continue;
        p.seen[i] = *value;
        p.face.set_param_from_port(i, *value);  // non-finite: no change
    }
}

/// The meters' readings into their ports, each within its port's range.
void write_readings(Lv2Plugin& p, const HostReadings& r) {
    const float values[READING_COUNT] = {r.top_clip_db, r.low_end_change_db, r.sub_peak_db,
                                         r.room_db,     r.in_peak_db,        r.out_peak_db};
    for (std::size_t i = 0; i < READING_COUNT; ++i) {
        if (p.readings[i] == nullptr) continue;
        *p.readings[i] = std::clamp(values[i], READING_PORTS[i].minimum, READING_PORTS[i].maximum);
    }
}

void activate(LV2_Handle handle) {
    Lv2Plugin& p = self(handle);
    // Values the host set before activating start the engine (no glide from
    // the defaults), as in the other formats.
    apply_changed_ports(p);
    // The rate was checked when instantiating; only memory can fail here,
    // and then every block is refused (silence from the host's buffers).
    if (p.face.activate(p.channels, p.sample_rate, p.max_block)) p.face.start_processing();
    p.first_block = true;
    log_faults(p);
}

void run(LV2_Handle handle, std::uint32_t frames) {
    Lv2Plugin& p = self(handle);
    apply_changed_ports(p);
    if (p.first_block && frames > 0) {
        // Hosts such as lv2file connect and set the control ports only after
        // activating: the values the first block finds are the starting ones.
        p.face.reset_at_current_values();
        p.first_block = false;
    }
    if (p.latency != nullptr) *p.latency = static_cast<float>(PluginFace::latency());
    const HostBuffers buffers{p.inputs.data(), p.channels, p.outputs.data(), p.channels, frames};
    if (frames == 0) return;
    if (!p.face.active()) {
        PluginFace::silence_outputs(buffers);  // not the input, unclipped
        write_readings(p, HostReadings{});
        return;
    }
    (void)p.face.process(buffers);
    write_readings(p, p.face.host_readings());
    // A new picture only when a meter record changed what it shows.
    if (p.face.take_strip_news() && p.inline_display != nullptr) {
        p.inline_display->queue_draw(p.inline_display->handle);
    }
}

void deactivate(LV2_Handle handle) {
    Lv2Plugin& p = self(handle);
    p.face.stop_processing();
    p.face.deactivate();
    log_faults(p);
}

void cleanup(LV2_Handle handle) {
    delete static_cast<Lv2Plugin*>(handle);
}

LV2_State_Status save(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                      std::uint32_t, const LV2_Feature* const*) {
    Lv2Plugin& p = self(handle);
    if (p.document_key == 0) return LV2_STATE_ERR_NO_FEATURE;
    // Beside run() (LV2 allows it): no port is read and no value written
    // here; the document holds what the blocks applied. A port set since the
    // last block is the host's to keep (it saves its port values too).
    const std::string document = p.face.state_document();
    // An atom:String counts its terminating null.
    return store(state, p.document_key, document.c_str(), document.size() + 1, p.atom_string,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

/// A stored value's bytes: an atom:String counts its terminating null.
std::string_view stored_bytes(const char* data, std::size_t size, bool is_string) {
    if (is_string) {
        while (size > 0 && data[size - 1] == '\0')
            --size;
    }
    return {data, size};
}

LV2_State_Status restore(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                         LV2_State_Handle state, std::uint32_t, const LV2_Feature* const*) {
    Lv2Plugin& p = self(handle);
    if (p.document_key == 0) return LV2_STATE_ERR_NO_FEATURE;
    std::size_t size = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    const void* value = retrieve(state, p.document_key, &size, &type, &flags);
    if (value == nullptr) return LV2_STATE_ERR_NO_PROPERTY;
    if (type != p.atom_string && type != p.atom_chunk) return LV2_STATE_ERR_BAD_TYPE;
    // The document, or the bytes the other formats save (prefix and document).
    const LoadOutcome loaded = p.face.load_saved_bytes(
        stored_bytes(static_cast<const char*>(value), size, type == p.atom_string));
    log_faults(p);
    if (!loaded.applied) return LV2_STATE_ERR_UNKNOWN;  // damaged: nothing changed
    p.take_ports_as_seen();
    return LV2_STATE_SUCCESS;
}

const LV2_State_Interface state_interface{save, restore};

/// The strip's picture, on the host's drawing thread: the newest history
/// (or the one drawn last), as wide as the strip.
InlineDisplaySurface* render_strip(LV2_Handle handle, std::uint32_t width,
                                   std::uint32_t max_height) {
    Lv2Plugin& p = self(handle);
    (void)p.face.take_strip_history(p.strip);
    // Wider than any mixer strip is drawn at the widest.
    constexpr std::uint32_t WIDEST = 2048;
    width = std::min(width, WIDEST);
    const std::uint32_t height = strip::picture_height(width, max_height);
    if (width == 0 || height == 0) return nullptr;
    p.strip_pixels.resize(static_cast<std::size_t>(width) * height);
    strip::draw_strip(p.strip, {p.strip_pixels.data(), width, height, width});
    p.strip_surface = {reinterpret_cast<unsigned char*>(p.strip_pixels.data()),
                       static_cast<int>(width), static_cast<int>(height),
                       static_cast<int>(width * sizeof(std::uint32_t))};
    return &p.strip_surface;
}

const InlineDisplayInterface inline_display_interface{render_strip};

const void* extension_data(const char* uri) {
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state_interface;
    if (std::strcmp(uri, INLINE_DISPLAY_INTERFACE) == 0) return &inline_display_interface;
    return nullptr;
}

const LV2_Descriptor descriptors[2] = {
    {STEREO_URI, instantiate<2>, connect_port, activate, run, deactivate, cleanup, extension_data},
    {MONO_URI, instantiate<1>, connect_port, activate, run, deactivate, cleanup, extension_data},
};

}  // namespace

Lv2Plugin::Lv2Plugin(std::uint32_t channel_count, double rate, std::uint32_t block)
    : channels(channel_count), sample_rate(rate), max_block(block) {
    std::memcpy(magic, INSTANCE_MAGIC, sizeof magic);
    seen.fill(std::nanf(""));
}

void Lv2Plugin::take_ports_as_seen() {
    // A port not connected yet counts as holding the restored value: only a
    // different value from the host moves it again.
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        seen[i] = controls[i] != nullptr ? *controls[i] : static_cast<float>(face.param_plain(i));
    }
}

std::optional<float> Lv2Plugin::pending_port(std::size_t index) const {
    if (controls[index] == nullptr) return std::nullopt;
    const float value = *controls[index];
    const float applied = seen[index];
    // Bits, not values: a NaN the host leaves in place applies once.
    if (std::memcmp(&value, &applied, sizeof value) == 0) return std::nullopt;
    return value;
}

const LV2_Descriptor* descriptor(std::uint32_t index) {
    return index < 2 ? &descriptors[index] : nullptr;
}

}  // namespace ostrel::lv2
