#pragma once

// The host's IBStream as plain read and write calls.

#include <cstdint>
#include <limits>

#include "tarnwick/vst3/travesty.h"

namespace tarnwick::vst3 {

/// Reads up to `size` bytes: the count read, 0 at the end, -1 on an error.
inline std::int64_t read_stream(v3_bstream** stream, char* data, std::uint64_t size) {
    const auto n = static_cast<std::int32_t>(size > std::numeric_limits<std::int32_t>::max()
                                                 ? std::numeric_limits<std::int32_t>::max()
                                                 : size);
    std::int32_t got = 0;
    if (v3_cpp_obj(stream)->read(stream, data, n, &got) != V3_OK) return -1;
    return got;
}

/// Writes up to `size` bytes: the count written, -1 on an error.
inline std::int64_t write_stream(v3_bstream** stream, const char* data, std::uint64_t size) {
    const auto n = static_cast<std::int32_t>(size > std::numeric_limits<std::int32_t>::max()
                                                 ? std::numeric_limits<std::int32_t>::max()
                                                 : size);
    std::int32_t written = 0;
    if (v3_cpp_obj(stream)->write(stream, const_cast<char*>(data), n, &written) != V3_OK) return -1;
    return written;
}

}  // namespace tarnwick::vst3
