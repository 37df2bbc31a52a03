#pragma once

// OpenGL declarations for Dear ImGui's OpenGL 3 renderer. Its bundled loader
// in 1.86 writes one function pointer past the end of its table (54 names for
// 53 slots), so the renderer is built with IMGUI_IMPL_OPENGL_LOADER_CUSTOM and
// these declarations instead. On Linux the GL vendor library exports every
// core function directly.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
