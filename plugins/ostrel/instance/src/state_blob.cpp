#include "state_blob.h"

#include <algorithm>
#include <array>

namespace ostrel {
namespace {

constexpr std::size_t READ_CHUNK = 4096;
constexpr std::size_t PREFIX_BYTES = 8;

bool write_all(const StateWriter& write, const char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t written = write(data, size);
        if (written <= 0) return false;
        const auto n = static_cast<std::uint64_t>(written);
        if (n > size) return false;
        data += n;
        size -= n;
    }
    return true;
}

bool read_exact(const StateReader& read, char* data, std::uint64_t size) {
    while (size > 0) {
        const std::int64_t got = read(data, size);
        if (got <= 0) return false;
        const auto n = static_cast<std::uint64_t>(got);
        if (n > size) return false;
        data += n;
        size -= n;
    }
    return true;
}

/// The length an 8-byte little-endian prefix holds.
std::uint64_t length_in_prefix(const char* prefix) {
    std::uint64_t length = 0;
    for (std::size_t i = 0; i < PREFIX_BYTES; ++i)
        length |= static_cast<std::uint64_t>(static_cast<unsigned char>(prefix[i])) << (8 * i);
    return length;
}

}  // namespace

bool write_state_blob(const std::string& document, const StateWriter& write) {
    std::array<char, PREFIX_BYTES> prefix{};
    std::uint64_t length = document.size();
    for (char& byte : prefix) {
        byte = static_cast<char>(length & 0xffu);
        length >>= 8;
    }
    return write_all(write, prefix.data(), prefix.size()) &&
           write_all(write, document.data(), document.size());
}

std::optional<std::string> read_state_blob(const StateReader& read) {
    std::array<char, PREFIX_BYTES> prefix{};
    if (!read_exact(read, prefix.data(), prefix.size())) return std::nullopt;
    const std::uint64_t length = length_in_prefix(prefix.data());
    if (length > MAX_DOCUMENT_BYTES) return std::nullopt;
    std::string document;
    while (document.size() < length) {
        const std::size_t chunk =
            static_cast<std::size_t>(std::min<std::uint64_t>(READ_CHUNK, length - document.size()));
        const std::size_t at = document.size();
        document.resize(at + chunk);
        if (!read_exact(read, document.data() + at, chunk)) return std::nullopt;
    }
    return document;
}

std::optional<std::string_view> document_in_blob(std::string_view bytes) {
    if (bytes.size() < PREFIX_BYTES) return std::nullopt;
    const std::uint64_t length = length_in_prefix(bytes.data());
    if (length > MAX_DOCUMENT_BYTES || length != bytes.size() - PREFIX_BYTES) return std::nullopt;
    return bytes.substr(PREFIX_BYTES);
}

}  // namespace ostrel
