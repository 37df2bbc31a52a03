#include "gl_api_win32.h"

#define TARNWICK_GL_DEFINE(type, name) type tarnwick_##name = nullptr;
TARNWICK_GL_FUNCTIONS(TARNWICK_GL_DEFINE)
#undef TARNWICK_GL_DEFINE

bool tarnwick_load_gl() {
    bool complete = true;
#define TARNWICK_GL_LOAD(type, name)                                                             \
    tarnwick_##name = reinterpret_cast<type>(reinterpret_cast<void*>(wglGetProcAddress(#name))); \
    complete = complete && tarnwick_##name != nullptr;
    TARNWICK_GL_FUNCTIONS(TARNWICK_GL_LOAD)
#undef TARNWICK_GL_LOAD
    return complete;
}
