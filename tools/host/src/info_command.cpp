// ostrel-host info: what a host sees of a plug-in before and after activate.

#include <iostream>
#include <string>

#include "commands.h"
#include "effect.h"
#include "vst3_info.h"

namespace tarnwick::host {
namespace {

std::string text_of(const char* s) {
    return s == nullptr ? std::string("(null)") : std::string(s);
}

void print_descriptor(const clap_plugin_descriptor_t& d, const HostedPlugin& p) {
    std::cout << "plug-in:     " << text_of(d.name) << " " << text_of(d.version) << " by "
              << text_of(d.vendor) << "\nid:          " << text_of(d.id)
              << "\ndescription: " << text_of(d.description)
              << "\nclap:        " << d.clap_version.major << "." << d.clap_version.minor << "."
              << d.clap_version.revision << "\nfeatures:   ";
    for (const char* const* feature = d.features; feature != nullptr && *feature != nullptr;
         ++feature) {
        std::cout << " " << *feature;
    }
    std::cout << "\nextensions: ";
    for (const char* id :
         {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
          CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, "clap.gui", CLAP_EXT_REMOTE_CONTROLS,
          "clap.note-ports", "clap.voice-info"}) {
        if (p.plugin()->get_extension(p.plugin(), id) != nullptr) std::cout << " " << id;
    }
    std::cout << "\n";
}

void print_audio_ports(const HostedPlugin& p) {
    if (const auto* configs =
            p.extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG)) {
        for (std::uint32_t i = 0; i < configs->count(p.plugin()); ++i) {
            clap_audio_ports_config_t c{};
            if (!configs->get(p.plugin(), i, &c)) continue;
            std::cout << "config " << c.id << " \"" << c.name << "\": " << c.input_port_count
                      << " in (" << c.main_input_channel_count << " ch "
                      << text_of(c.main_input_port_type) << "), " << c.output_port_count << " out ("
                      << c.main_output_channel_count << " ch " << text_of(c.main_output_port_type)
                      << ")\n";
        }
    }
    if (const auto* ports = p.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS)) {
        for (bool input : {true, false}) {
            for (std::uint32_t i = 0; i < ports->count(p.plugin(), input); ++i) {
                clap_audio_port_info_t port{};
                if (!ports->get(p.plugin(), i, input, &port)) continue;
                std::cout << (input ? "input  " : "output ") << i << ": id " << port.id << " \""
                          << port.name << "\" " << port.channel_count << " ch "
                          << text_of(port.port_type)
                          << (port.flags & CLAP_AUDIO_PORT_IS_MAIN ? " main" : "")
                          << " in-place pair " << port.in_place_pair << "\n";
            }
        }
    }
}

void print_params(const HostedPlugin& p) {
    const auto* params = p.extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr) return;
    std::cout << "parameters:\n";
    for (std::uint32_t i = 0; i < params->count(p.plugin()); ++i) {
        clap_param_info_t pi{};
        if (!params->get_info(p.plugin(), i, &pi)) continue;
        char text[256] = "";
        params->value_to_text(p.plugin(), pi.id, pi.default_value, text, sizeof text);
        std::cout << "  " << pi.id << " \"" << pi.name << "\" range " << pi.min_value << ".."
                  << pi.max_value << " default " << pi.default_value << " (" << text << ") flags 0x"
                  << std::hex << pi.flags << std::dec << "\n";
    }
}

}  // namespace

int info_command(const Options& o) {
    if (o.positional.size() != 1) return usage();
    const std::string& path = o.positional[0];
    if (is_vst3(path)) return info_vst3(path);
    std::string error;
    auto lib = PluginLibrary::open(path, error);
    if (!lib) return fail(error);
    const clap_plugin_factory_t* f = lib->factory();
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    auto p = HostedPlugin::create(*lib, "", error);
    if (!p) return fail(error);
    print_descriptor(*d, *p);
    print_audio_ports(*p);
    print_params(*p);
    std::cout << "latency before activate: " << p->latency() << "\n";
    if (p->activate(48000.0, 1, 4096)) {
        std::cout << "latency at 48000 Hz:     " << p->latency() << "\n";
    } else {
        std::cout << "activate at 48000 Hz failed\n";
    }
    for (const auto& v : p->violations)
        std::cout << "thread rule violated: " << v << "\n";
    return 0;
}

}  // namespace tarnwick::host
