// libFuzzer target: any document handed to the state reader must be either
// refused or applied, never crash, and leave every value a finite in-range one.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persisted_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrel::PluginParams params;
    const std::string_view doc(reinterpret_cast<const char*>(data), size);
    ostrel::load_state_document(doc, params);
    if (!ostrel::validate(params.settings()).ok()) std::abort();
    // What was loaded saves and loads back to the same document.
    const std::string saved = ostrel::write_state_document(params);
    ostrel::PluginParams again;
    if (!ostrel::load_state_document(saved, again)) std::abort();
    if (ostrel::write_state_document(again) != saved) std::abort();
    return 0;
}
