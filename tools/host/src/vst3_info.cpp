#include "vst3_info.h"

#include <iostream>

#include "tarnwick/vst3/strings.h"
#include "vst3_commands.h"
#include "vst3_loader.h"

namespace tarnwick::host {

int info_vst3(const std::string& bundle) {
    LoadedVst3 loaded = load_or_report(bundle);
    if (!loaded.plugin) return 1;
    HostedVst3* p = loaded.plugin.get();
    const v3_class_info_2& c = p->class_info();
    std::cout << "plug-in:     " << c.name << " " << c.version << " by " << c.vendor
              << "\nformat:      VST3 (" << c.category << ", " << c.sdk_version << ")"
              << "\nbinary:      " << loaded.module->binary()
              << "\nsubcategories: " << c.sub_categories << "\nclass flags: " << c.class_flags
              << "\n";
    for (std::uint32_t channels : {2u, 1u}) {
        std::cout << (channels == 2 ? "stereo" : "mono")
                  << " in and out: " << (p->set_channels(channels) ? "accepted" : "refused")
                  << "\n";
    }
    p->set_channels(2);
    std::cout << "parameters:\n";
    for (std::int32_t i = 0; i < p->param_count(); ++i) {
        const auto info = p->param_info(i);
        if (!info) continue;
        std::cout << "  " << info->param_id << " \"" << vst3::from_utf16(info->title)
                  << "\" unit \"" << vst3::from_utf16(info->units) << "\" steps "
                  << info->step_count << " default " << info->default_normalised_value << " ("
                  << p->value_text(info->param_id, info->default_normalised_value) << ") flags 0x"
                  << std::hex << info->flags << std::dec << "\n";
    }
    std::cout << "latency: " << p->latency() << "\n";
    if (p->activate(48000.0, 4096)) {
        std::cout << "activated at 48000 Hz, latency " << p->latency() << ", tail " << p->tail()
                  << "\n";
    } else {
        std::cout << "activate at 48000 Hz failed\n";
    }
    return 0;
}

}  // namespace tarnwick::host
