#pragma once

// The saved state's framing, the same in every plug-in format: an 8-byte
// little-endian length, then the JSON document. Streams are the host's;
// each format's shell adapts its own stream to these two functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/instance/host_io.h"

namespace ostrel {

/// No document this plug-in writes comes near this; a larger prefix is refused
/// before anything is read or allocated.
inline constexpr std::uint64_t MAX_DOCUMENT_BYTES = 16u * 1024u * 1024u;

/// Writes the length prefix and `document`.
bool write_state_blob(const std::string& document, const StateWriter& write);

/// The document after the length prefix, read as the data arrives (never
/// sized from the prefix alone); nothing when the stream ends early or the
/// prefix is beyond MAX_DOCUMENT_BYTES.
std::optional<std::string> read_state_blob(const StateReader& read);

/// The document inside saved bytes held in memory: the length prefix and a
/// document of exactly that length; nothing when the bytes are not that.
std::optional<std::string_view> document_in_blob(std::string_view bytes);

}  // namespace ostrel
