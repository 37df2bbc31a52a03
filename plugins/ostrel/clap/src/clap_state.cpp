// Saving and loading the state through the host's CLAP streams.

#include <cstdint>

#include "clap_instance.h"

namespace ostrel {

bool ClapInstance::save_state(const clap_ostream_t* stream) const {
    if (stream == nullptr || stream->write == nullptr) return false;
    return face_.save_state([stream](const char* data, std::uint64_t size) {
        return stream->write(stream, data, size);
    });
}

bool ClapInstance::load_state(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    const LoadOutcome loaded = face_.load_state(
        [stream](char* data, std::uint64_t size) { return stream->read(stream, data, size); });
    if (!loaded.applied) return false;  // refused: nothing changed
    if (host_params_ != nullptr && host_params_->rescan != nullptr) {
        host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    }
    return loaded.engine_ready;
}

}  // namespace ostrel
