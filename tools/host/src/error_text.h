#pragma once

// The host tool's way to report a failure with a text: set it, answer false.

#include <string>
#include <utility>

namespace tarnwick::host {

inline bool fail_with(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

}  // namespace tarnwick::host
