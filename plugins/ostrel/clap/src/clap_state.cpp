// Saving and loading the state through the host's CLAP streams.

#include <cstdint>

#include "clap_instance.h"

namespace ostrel {

bool ClapInstance::save_state(const clap_ostream_t* stream) const {
    if (stream == nullptr || stream->write == nullptr) return false;
    return instance_.save_state([stream](const char* data, std::uint64_t size) {
        return stream->write(stream, data, size);
    });
}

bool ClapInstance::load_state(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    const Instance::LoadOutcome loaded = instance_.load_state(
        [stream](char* data, std::uint64_t size) { return stream->read(stream, data, size); });
    if (!loaded.applied) return false;  // refused: nothing changed
    // (The latency does not change: it is announced only inside activate.)
    // An open editor follows a restored size that differs, with the host's consent.
    OstrelEditor& editor = instance_.editor();
    if (loaded.size_changed && editor.is_open() && host_gui_ != nullptr &&
        host_gui_->request_resize != nullptr) {
        const auto size = instance_.params().editor_state.size();
        const auto px = tarnwick::ui::to_pixels(size, editor.glue().scale_factor());
        if (host_gui_->request_resize(host_, px.width, px.height)) editor.resize_window(size);
    }
    // The host shows the loaded values only after a rescan.
    if (host_params_ != nullptr && host_params_->rescan != nullptr) {
        host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    }
    return loaded.engine_ready;
}

}  // namespace ostrel
