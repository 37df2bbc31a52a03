// Counts what the editor presents, visible or not: this test program exports
// its own glXSwapBuffers and glXGetProcAddressARB, which the plug-in's calls
// reach first (the program's symbols come before a loaded library's own). A
// swap is passed on to the GL library the plug-in loaded; a lookup of
// glXCopySubBufferMESA (how an editor that keeps its back buffer shows the
// parts it redrew) gets a counting stand-in for the library's own.

#include "swap_counter.h"

#include <GL/glx.h>
#include <dlfcn.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<std::uint64_t> swaps{0};

/// `name` from the GL library the plug-in loaded.
void* real_gl(const char* name) {
    for (const char* library : {"libGLX.so.0", "libGL.so.1"}) {
        if (void* gl = dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
            if (void* f = dlsym(gl, name)) return f;
        }
    }
    return nullptr;
}

using GetProc = void (*(*)(const GLubyte*))();
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);
CopySubBuffer real_copy_sub_buffer = nullptr;

void counted_copy_sub_buffer(Display* display, GLXDrawable drawable, int x, int y, int width,
                             int height) {
    swaps.fetch_add(1);
    if (real_copy_sub_buffer != nullptr)
        real_copy_sub_buffer(display, drawable, x, y, width, height);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void glXSwapBuffers(Display* display,
                                                                      GLXDrawable drawable) {
    using Swap = void (*)(Display*, GLXDrawable);
    static const auto real = reinterpret_cast<Swap>(real_gl("glXSwapBuffers"));
    swaps.fetch_add(1);
    if (real != nullptr) real(display, drawable);
}

extern "C"
    __attribute__((visibility("default"))) void (*glXGetProcAddressARB(const GLubyte* name))() {
    static const auto real = reinterpret_cast<GetProc>(real_gl("glXGetProcAddressARB"));
    if (real == nullptr) return nullptr;
    auto found = real(name);
    if (found != nullptr &&
        std::strcmp(reinterpret_cast<const char*>(name), "glXCopySubBufferMESA") == 0) {
        real_copy_sub_buffer = reinterpret_cast<CopySubBuffer>(found);
        return reinterpret_cast<void (*)()>(&counted_copy_sub_buffer);
    }
    return found;
}

namespace ostrel::e2e {

std::uint64_t presents() {
    return swaps.load();
}

}  // namespace ostrel::e2e
