#pragma once

// VST3's UTF-16 strings (String128 and the factory's fixed fields).

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarnwick::vst3 {

/// UTF-8 `text` into a zero-terminated UTF-16 field of `capacity` units,
/// cut at a whole character when it is too long.
void to_utf16(const std::string& text, std::int16_t* field, std::size_t capacity);

/// A zero-terminated UTF-16 string as UTF-8 (at most `capacity` units read).
std::string from_utf16(const std::int16_t* text, std::size_t capacity = 128);

/// Copies `text` into a zero-terminated char field of `capacity` bytes.
void to_field(const std::string& text, char* field, std::size_t capacity);

}  // namespace tarnwick::vst3
