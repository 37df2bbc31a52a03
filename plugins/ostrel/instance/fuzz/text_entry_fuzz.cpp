// libFuzzer target: text entry (the host's, and what the editor's field
// reads) never crashes and never yields a value outside the parameter's
// range (normalized: 0..1).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "plugin_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ostrel::PluginParams params;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (std::size_t i = 0; i < ostrel::PARAM_COUNT; ++i) {
        const auto n = ostrel::parse_text(ostrel::PARAMS[i], text);
        if (n && !(*n >= 0.0 && *n <= 1.0)) std::abort();
        if (n) {
            params[i].set_normalized(*n);
            if (!std::isfinite(params[i].plain())) std::abort();
        }
        const auto typed = ostrel::parse_typed(ostrel::PARAMS[i], text);
        if (typed && !(*typed >= ostrel::PARAMS[i].min && *typed <= ostrel::PARAMS[i].max))
            std::abort();
    }
    return 0;
}
