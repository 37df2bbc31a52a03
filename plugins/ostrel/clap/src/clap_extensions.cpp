// The extension tables the host queries: ports, configurations, parameters,
// state, latency, tail, render, remote controls and the gain-reduction meter.

#include <algorithm>
#include <cstring>
#include <string>

#include "clap_gui.h"
#include "clap_instance.h"
#include "clap_presets.h"
#include "tarnwick/clap/host_surfaces_1_2.h"

namespace ostrel {
namespace {

ClapInstance& self(const clap_plugin_t* p) {
    return ClapInstance::from(p);
}

void copy_text(char* dst, std::size_t capacity, const char* src) {
    if (capacity == 0) return;
    std::strncpy(dst, src, capacity - 1);
    dst[capacity - 1] = '\0';
}

const char* port_type(std::uint32_t channels) {
    return channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
}

// ---- audio ports --------------------------------------------------------------
const clap_plugin_audio_ports_t audio_ports{
    [](const clap_plugin_t*, bool) -> std::uint32_t { return 1; },
    [](const clap_plugin_t* p, std::uint32_t index, bool is_input, clap_audio_port_info_t* info) {
        if (index != 0 || info == nullptr) return false;
        const std::uint32_t channels = self(p).channel_count();
        info->id = is_input ? 0 : 1;
        copy_text(info->name, sizeof info->name, is_input ? "Input" : "Output");
        info->flags = CLAP_AUDIO_PORT_IS_MAIN;
        info->channel_count = channels;
        info->port_type = port_type(channels);
        info->in_place_pair = is_input ? 1 : 0;
        return true;
    },
};

// ---- audio port configurations -------------------------------------------------
const clap_plugin_audio_ports_config_t audio_ports_config{
    [](const clap_plugin_t*) { return CONFIG_COUNT; },
    [](const clap_plugin_t*, std::uint32_t index, clap_audio_ports_config_t* config) {
        if (index >= CONFIG_COUNT || config == nullptr) return false;
        const std::uint32_t channels = CONFIG_CHANNELS[index];
        config->id = index;
        copy_text(config->name, sizeof config->name, index == 0 ? "Stereo" : "Mono");
        config->input_port_count = 1;
        config->output_port_count = 1;
        config->has_main_input = true;
        config->main_input_channel_count = channels;
        config->main_input_port_type = port_type(channels);
        config->has_main_output = true;
        config->main_output_channel_count = channels;
        config->main_output_port_type = port_type(channels);
        return true;
    },
    [](const clap_plugin_t* p, clap_id id) { return self(p).select_config(id); },
};

// ---- parameters -------------------------------------------------------------------
bool param_info(const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
    if (index >= PluginFace::param_count() || info == nullptr) return false;
    const ParamDescription& param = PluginFace::param(index);
    std::memset(info, 0, sizeof *info);
    info->id = param.id;
    info->cookie = nullptr;
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = param.default_normalized;
    copy_text(info->name, sizeof info->name, std::string(param.name).c_str());
    copy_text(info->module, sizeof info->module, "");
    info->flags = 0;
    if (param.automatable) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (param.modulatable) info->flags |= CLAP_PARAM_IS_MODULATABLE;
    if (param.stepped) info->flags |= CLAP_PARAM_IS_STEPPED;
    if (param.is_bypass) info->flags |= CLAP_PARAM_IS_BYPASS;
    return true;
}

bool param_value(const clap_plugin_t* p, clap_id id, double* value) {
    const auto index = PluginFace::param_index(id);
    if (!index || value == nullptr) return false;
    *value = self(p).face().param_value(*index);
    return true;
}

bool param_value_to_text(const clap_plugin_t*, clap_id id, double value, char* out,
                         std::uint32_t capacity) {
    const auto index = PluginFace::param_index(id);
    if (!index || out == nullptr || capacity == 0) return false;
    copy_text(out, capacity, PluginFace::param_text(*index, value).c_str());
    return true;
}

bool param_text_to_value(const clap_plugin_t*, clap_id id, const char* text, double* value) {
    const auto index = PluginFace::param_index(id);
    if (!index || text == nullptr || value == nullptr) return false;
    const auto normalized = PluginFace::param_from_text(*index, text);
    if (!normalized) return false;
    *value = *normalized;
    return true;
}

const clap_plugin_params_t params_extension{
    [](const clap_plugin_t*) { return static_cast<std::uint32_t>(PluginFace::param_count()); },
    param_info,
    param_value,
    param_value_to_text,
    param_text_to_value,
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
        self(p).apply_events(in);
        self(p).send_edits(out);
    },
};

// ---- state, latency, tail, render, remote controls --------------------------------------
const clap_plugin_state_t state_extension{
    [](const clap_plugin_t* p, const clap_ostream_t* stream) { return self(p).save_state(stream); },
    [](const clap_plugin_t* p, const clap_istream_t* stream) { return self(p).load_state(stream); },
};

const clap_plugin_latency_t latency_extension{
    [](const clap_plugin_t* p) { return self(p).latency(); },
};

const clap_plugin_tail_t tail_extension{
    [](const clap_plugin_t* p) { return self(p).tail(); },
};

const clap_plugin_render_t render_extension{
    [](const clap_plugin_t*) { return false; },
    [](const clap_plugin_t* p, clap_plugin_render_mode mode) {
        return self(p).set_render_mode(mode);
    },
};

const clap_plugin_remote_controls_t remote_controls_extension{
    [](const clap_plugin_t*) -> std::uint32_t { return 0; },
    [](const clap_plugin_t*, std::uint32_t, clap_remote_controls_page_t*) { return false; },
};

// ---- the host's context menu ------------------------------------------------------
const clap_plugin_context_menu_t context_menu_extension{
    [](const clap_plugin_t* p, const clap_context_menu_target_t* target,
       const clap_context_menu_builder_t* builder) {
        return self(p).menu_populate(target, builder);
    },
    [](const clap_plugin_t* p, const clap_context_menu_target_t* target, clap_id action) {
        return self(p).menu_perform(target, action);
    },
};

// ---- the host's gain-reduction meter ---------------------------------------------
/// How far the clipper brought the top down in the newest meter record, as a
/// gain change (below 0 dB); 0 while it does not clip or does not process.
const clap_plugin_gain_adjustment_metering_t gain_adjustment_extension{
    [](const clap_plugin_t* p) -> double {
        const float clipped = self(p).face().host_readings().top_clip_db;
        return clipped > 0.0f ? -static_cast<double>(clipped) : 0.0;
    },
};

}  // namespace

const void* ClapInstance::get_extension(const char* id) const {
    if (id == nullptr) return nullptr;
    struct Entry {
        const char* id;
        const void* extension;
    };
    static const Entry table[] = {
        {CLAP_EXT_AUDIO_PORTS, &audio_ports},
        {CLAP_EXT_AUDIO_PORTS_CONFIG, &audio_ports_config},
        {CLAP_EXT_PARAMS, &params_extension},
        {CLAP_EXT_STATE, &state_extension},
        {CLAP_EXT_LATENCY, &latency_extension},
        {CLAP_EXT_TAIL, &tail_extension},
        {CLAP_EXT_RENDER, &render_extension},
        {CLAP_EXT_REMOTE_CONTROLS, &remote_controls_extension},
        {CLAP_EXT_GAIN_ADJUSTMENT_METERING, &gain_adjustment_extension},
        {CLAP_EXT_CONTEXT_MENU, &context_menu_extension},
        {CLAP_EXT_CONTEXT_MENU_COMPAT, &context_menu_extension},
        {CLAP_EXT_GUI, &gui_extension},
        {CLAP_EXT_PRESET_LOAD, &preset_load_extension},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &preset_load_extension},
#ifndef _WIN32
        // Linux hosts drive the editor's frames and input through these.
        {CLAP_EXT_TIMER_SUPPORT, &timer_extension},
        {CLAP_EXT_POSIX_FD_SUPPORT, &fd_extension},
#endif
    };
    for (const Entry& e : table) {
        if (std::strcmp(id, e.id) == 0) return e.extension;
    }
    return nullptr;
}

namespace {

/// The one item Ostrel adds to a parameter's menu.
constexpr clap_id RESET_TO_DEFAULT = 1;

}  // namespace

bool ClapInstance::menu_populate(const clap_context_menu_target_t* target,
                                 const clap_context_menu_builder_t* builder) const {
    if (target == nullptr || builder == nullptr || builder->add_item == nullptr) return false;
    if (target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM) return true;  // nothing of ours
    if (!PluginFace::param_index(target->id)) return false;
    const clap_context_menu_entry_t reset{"Reset to default", true, RESET_TO_DEFAULT};
    return builder->add_item(builder, CLAP_CONTEXT_MENU_ITEM_ENTRY, &reset);
}

bool ClapInstance::menu_perform(const clap_context_menu_target_t* target, clap_id action) {
    if (target == nullptr || target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM ||
        action != RESET_TO_DEFAULT) {
        return false;
    }
    const auto index = PluginFace::param_index(target->id);
    return index && face_.edit_to_default(*index);
}

}  // namespace ostrel
