// Counts the frames the editor presents, visible or not: this test program
// exports its own glXSwapBuffers, which the plug-in's calls reach first
// (the program's symbols come before a loaded library's own), and passes
// each call on to the GL library the plug-in loaded.

#include "swap_counter.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <atomic>

namespace {
std::atomic<std::uint64_t> swaps{0};
}

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* display,
                                                                      GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static Swap real = [] {
        for (const char* name : {"libGLX.so.0", "libGL.so.1"}) {
            if (void* gl = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
                if (auto f = reinterpret_cast<Swap>(dlsym(gl, "glXSwapBuffers"))) return f;
            }
        }
        return Swap{nullptr};
    }();
    swaps.fetch_add(1);
    if (real != nullptr) real(display, drawable);
}

namespace ostrel::e2e {

std::uint64_t presented_frames() {
    return swaps.load();
}

}  // namespace ostrel::e2e
