#pragma once

// Our programs keep paths as UTF-8 text: on Linux that is what the file
// system holds, on Windows what the programs' code page is (the build gives
// every executable UTF-8 as its code page, so their arguments, fopen and
// LoadLibraryA take UTF-8). std::filesystem reads a narrow string in another
// encoding on Windows; these say which.

#include <filesystem>
#include <string>

namespace tarnwick::paths {

inline std::filesystem::path from_utf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string to_utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace tarnwick::paths
