#include "shared_library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarnwick::host {

void* load_module(const std::string& path, std::string& why) {
#ifdef _WIN32
    // Under Wine a DLL's initialisation has now and then failed in one of
    // many short-lived processes (error 1114) and loaded on the next try.
    HMODULE module = nullptr;
    DWORD error = 0;
    for (int attempt = 0; attempt < 3 && module == nullptr; ++attempt) {
        if (attempt > 0) Sleep(200);
        module = LoadLibraryA(path.c_str());
        error = module == nullptr ? GetLastError() : 0;
        if (error != ERROR_DLL_INIT_FAILED) break;
    }
    if (module == nullptr) {
        why = "error " + std::to_string(error);
        char text[256] = {};
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           error, 0, text, sizeof text, nullptr) > 0) {
            std::string message = text;
            while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                        message.back() == ' ' || message.back() == '.')) {
                message.pop_back();
            }
            why += " (" + message + ")";
        }
    }
    return reinterpret_cast<void*>(module);
#else
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        why = text != nullptr ? text : "unknown error";
    }
    return handle;
#endif
}

void* find_symbol(void* module, const char* name) {
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
#else
    return dlsym(module, name);
#endif
}

void unload_module(void* module) {
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(module));
#else
    dlclose(module);
#endif
}

}  // namespace tarnwick::host
