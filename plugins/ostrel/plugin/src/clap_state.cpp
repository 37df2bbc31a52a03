// Saving and loading the state blob through the host's streams.

#include <array>
#include <cstdint>
#include <string>

#include "clap_instance.h"
#include "persisted_state.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

/// No document this plug-in writes comes near this; a larger prefix is refused
/// before anything is read or allocated.
constexpr std::uint64_t MAX_DOCUMENT_BYTES = 16u * 1024u * 1024u;
constexpr std::size_t READ_CHUNK = 4096;

bool write_all(const clap_ostream_t* stream, const char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t written = stream->write(stream, data, size);
        if (written <= 0) return false;
        const auto n = static_cast<std::uint64_t>(written);
        if (n > size) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool read_exact(const clap_istream_t* stream, char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t got = stream->read(stream, data, size);
        if (got <= 0) return false;
        const auto n = static_cast<std::uint64_t>(got);
        if (n > size) return false;
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

bool ClapInstance::save_state(const clap_ostream_t* stream) const {
    if (stream == nullptr || stream->write == nullptr) return false;
    const std::string document = write_state_document(*plugin_.params());
    std::array<char, 8> prefix{};
    std::uint64_t length = document.size();
    for (char& byte : prefix) {
        byte = static_cast<char>(length & 0xffu);
        length >>= 8;
    }
    return write_all(stream, prefix.data(), prefix.size()) &&
           write_all(stream, document.data(), document.size());
}

bool ClapInstance::load_state(const clap_istream_t* stream) {
    if (stream == nullptr || stream->read == nullptr) return false;
    std::array<char, 8> prefix{};
    if (!read_exact(stream, prefix.data(), prefix.size())) return false;
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        length |= static_cast<std::uint64_t>(static_cast<unsigned char>(prefix[i])) << (8 * i);
    }
    if (length > MAX_DOCUMENT_BYTES) return false;

    // Grow with the data that actually arrives, never from the prefix alone.
    std::string document;
    while (document.size() < length) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(READ_CHUNK, length - document.size()));
        const std::size_t at = document.size();
        document.resize(at + chunk);
        if (!read_exact(stream, document.data() + at, chunk)) return false;
    }

    const tarnwick::ui::WindowSize size_before = plugin_.params()->editor_state.size();
    if (!load_state_document(document, *plugin_.params())) return false;

    // A fresh engine for the loaded values, built and reset off the lock; the
    // audio thread waits at most for the swap. (The latency does not change:
    // it is announced only inside activate.)
    bool result = true;
    if (activated_once_) {
        std::unique_ptr<Engine> engine = plugin_.build_engine(channel_count(), sample_rate_);
        result = engine != nullptr;
        if (result) {
            {
                tarnwick::dsp::ScopedFlushToZero ftz;
                (void)engine->reset();
            }
            swap_engine(engine);
        }
    }
    // An open editor follows a restored size that differs, with the host's consent.
    const tarnwick::ui::WindowSize size = plugin_.params()->editor_state.size();
    const bool size_changed = size.width != size_before.width || size.height != size_before.height;
    if (size_changed && editor_->is_open() && host_gui_ != nullptr &&
        host_gui_->request_resize != nullptr) {
        const auto px = tarnwick::ui::to_pixels(size, editor_->glue().scale_factor());
        if (host_gui_->request_resize(host_, px.width, px.height)) editor_->resize_window(size);
    }
    // The host shows the loaded values only after a rescan.
    if (host_params_ != nullptr && host_params_->rescan != nullptr) {
        host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    }
    return result;
}

}  // namespace ostrel
