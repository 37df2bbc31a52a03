#pragma once

// FNV-1a over bytes, a word at a time: how the window layer tells one
// picture (or one tile of it) from another.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick::ui {

constexpr std::uint64_t BYTE_HASH_START = 0xCBF29CE484222325ull;

inline std::uint64_t hash_bytes(std::uint64_t h, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = (h ^ word) * 0x100000001B3ull;
    }
    for (; i < size; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

}  // namespace tarnwick::ui
