// A CLAP effect that fails the way plug-ins fail in the field, to show that
// the validator survives it: at 44.1 kHz process() never returns, and blocks
// of an odd length crash it. Everything else passes stereo through.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/plugin-factory.h>
#include <clap/plugin-features.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

const char* FEATURES[] = {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, nullptr};

const clap_plugin_descriptor_t DESCRIPTOR = {
    CLAP_VERSION_INIT, "test.faulty", "Faulty", "Test", "", "", "", "0.0.1", "", FEATURES};

std::uint32_t port_count(const clap_plugin_t*, bool) {
    return 1;
}

bool port_get(const clap_plugin_t*, std::uint32_t index, bool, clap_audio_port_info_t* info) {
    if (index != 0) return false;
    *info = {};
    info->id = 0;
    std::strcpy(info->name, "main");
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = 2;
    info->port_type = CLAP_PORT_STEREO;
    info->in_place_pair = 0;
    return true;
}

const clap_plugin_audio_ports_t PORTS = {port_count, port_get};

double rate = 0.0;  // one instance at a time: the validator's tests run one by one

clap_process_status process(const clap_plugin_t*, const clap_process_t* p) {
    if (rate == 44100.0) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // A trap, not a null write: the sanitizer builds would report that
    // themselves and exit instead of dying by the signal.
    if (p->frames_count % 2 == 1) __builtin_trap();
    for (std::uint32_t c = 0; c < 2; ++c) {
        const float* in = p->audio_inputs[0].data32[c];
        float* out = p->audio_outputs[0].data32[c];
        if (in != out) std::memmove(out, in, p->frames_count * sizeof(float));
    }
    return CLAP_PROCESS_CONTINUE;
}

const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t*, const char* id) {
    if (std::strcmp(id, DESCRIPTOR.id) != 0) return nullptr;
    auto* plugin = new clap_plugin_t{};
    plugin->desc = &DESCRIPTOR;
    plugin->init = [](const clap_plugin_t*) { return true; };
    plugin->destroy = [](const clap_plugin_t* self) { delete self; };
    plugin->activate = [](const clap_plugin_t*, double sample_rate, std::uint32_t, std::uint32_t) {
        rate = sample_rate;
        return true;
    };
    plugin->deactivate = [](const clap_plugin_t*) {};
    plugin->start_processing = [](const clap_plugin_t*) { return true; };
    plugin->stop_processing = [](const clap_plugin_t*) {};
    plugin->reset = [](const clap_plugin_t*) {};
    plugin->process = process;
    plugin->get_extension = [](const clap_plugin_t*, const char* ext) -> const void* {
        return std::strcmp(ext, CLAP_EXT_AUDIO_PORTS) == 0 ? &PORTS : nullptr;
    };
    plugin->on_main_thread = [](const clap_plugin_t*) {};
    return plugin;
}

const clap_plugin_factory_t FACTORY = {
    [](const clap_plugin_factory_t*) -> std::uint32_t { return 1; },
    [](const clap_plugin_factory_t*, std::uint32_t i) { return i == 0 ? &DESCRIPTOR : nullptr; },
    create};

}  // namespace

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* {
        return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &FACTORY : nullptr;
    }};
