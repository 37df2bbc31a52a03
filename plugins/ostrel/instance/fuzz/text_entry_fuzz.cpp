// libFuzzer target: text entry never crashes and never yields a value that is
// not a normalized number in 0..1.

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
    }
    return 0;
}
