#pragma once

// OpenGL for Dear ImGui's OpenGL 3 renderer on Windows, where opengl32.dll
// exports only OpenGL 1.1: the newer entry points are function pointers that
// tarnwick_load_gl() fills from wglGetProcAddress once a context is current.
// (ImGui's bundled loader in 1.86 writes one pointer past its table.)

#include <GL/gl.h>
#include <GL/glext.h>
#include <windows.h>

#define TARNWICK_GL_FUNCTIONS(X)                                   \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                     \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                       \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                           \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                         \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                 \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                     \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)     \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)             \
    X(PFNGLBUFFERDATAPROC, glBufferData)                           \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                     \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                     \
    X(PFNGLCREATESHADERPROC, glCreateShader)                       \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                     \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                       \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)           \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                       \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)   \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                           \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                 \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)             \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)             \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                       \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)               \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                         \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                         \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                             \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)               \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                           \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)

#define TARNWICK_GL_DECLARE(type, name) extern type tarnwick_##name;
TARNWICK_GL_FUNCTIONS(TARNWICK_GL_DECLARE)
#undef TARNWICK_GL_DECLARE

#define glActiveTexture tarnwick_glActiveTexture
#define glAttachShader tarnwick_glAttachShader
#define glBindBuffer tarnwick_glBindBuffer
#define glBindSampler tarnwick_glBindSampler
#define glBindVertexArray tarnwick_glBindVertexArray
#define glBlendEquation tarnwick_glBlendEquation
#define glBlendEquationSeparate tarnwick_glBlendEquationSeparate
#define glBlendFuncSeparate tarnwick_glBlendFuncSeparate
#define glBufferData tarnwick_glBufferData
#define glBufferSubData tarnwick_glBufferSubData
#define glCompileShader tarnwick_glCompileShader
#define glCreateProgram tarnwick_glCreateProgram
#define glCreateShader tarnwick_glCreateShader
#define glDeleteBuffers tarnwick_glDeleteBuffers
#define glDeleteProgram tarnwick_glDeleteProgram
#define glDeleteShader tarnwick_glDeleteShader
#define glDeleteVertexArrays tarnwick_glDeleteVertexArrays
#define glDetachShader tarnwick_glDetachShader
#define glDrawElementsBaseVertex tarnwick_glDrawElementsBaseVertex
#define glEnableVertexAttribArray tarnwick_glEnableVertexAttribArray
#define glGenBuffers tarnwick_glGenBuffers
#define glGenVertexArrays tarnwick_glGenVertexArrays
#define glGetAttribLocation tarnwick_glGetAttribLocation
#define glGetProgramInfoLog tarnwick_glGetProgramInfoLog
#define glGetProgramiv tarnwick_glGetProgramiv
#define glGetShaderInfoLog tarnwick_glGetShaderInfoLog
#define glGetShaderiv tarnwick_glGetShaderiv
#define glGetStringi tarnwick_glGetStringi
#define glGetUniformLocation tarnwick_glGetUniformLocation
#define glLinkProgram tarnwick_glLinkProgram
#define glShaderSource tarnwick_glShaderSource
#define glUniform1i tarnwick_glUniform1i
#define glUniformMatrix4fv tarnwick_glUniformMatrix4fv
#define glUseProgram tarnwick_glUseProgram
#define glVertexAttribPointer tarnwick_glVertexAttribPointer

/// Loads the entry points for the current context; false if one is missing.
bool tarnwick_load_gl();
