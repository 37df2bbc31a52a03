#pragma once

// Loading a plug-in's shared library and finding its exports (dlopen on
// Linux, LoadLibrary on Windows).

#include <string>

namespace tarnwick::host {

/// The loaded library, or null with `why` set.
void* load_module(const std::string& path, std::string& why);
void* find_symbol(void* module, const char* name);
void unload_module(void* module);

}  // namespace tarnwick::host
