#include "vst3_commands.h"

#include <cstdio>
#include <iostream>

namespace tarnwick::host {

LoadedVst3 load_or_report(const std::string& bundle) {
    std::string error;
    LoadedVst3 loaded = load_vst3(bundle, error);
    if (!loaded.plugin) std::cerr << "ostrel-host: " << error << "\n";
    return loaded;
}

bool queue_values(HostedVst3& p, const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, text] : values) {
        std::string error;
        if (!p.set_text(name, text, error)) {
            std::cerr << "ostrel-host: " << error << "\n";
            return false;
        }
    }
    return true;
}

void print_edits(const std::vector<Vst3Edit>& edits) {
    for (const Vst3Edit& e : edits) {
        std::printf("edit: %s %u %g\n",
                    e.kind == Vst3Edit::Kind::Begin     ? "begin"
                    : e.kind == Vst3Edit::Kind::Perform ? "perform"
                                                        : "end",
                    e.id, e.value);
    }
}

}  // namespace tarnwick::host
