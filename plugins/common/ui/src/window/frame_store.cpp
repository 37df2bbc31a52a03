/*
 * Keeps the last drawn frame in an offscreen renderbuffer, so that a later frame can redraw part
 * of it and still show a full picture. start() looks up the framebuffer functions, bind() makes
 * drawing land in the store and present() copies it to the window's own buffer. The buffers are
 * built on first use and again when the size changes; `fresh` then tells the caller that they hold
 * no earlier frame. The GL calls need the context current, and started_ guards them: it is set
 * only once the function table is complete.
 */
#include "tarnwick/ui/window/frame_store.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

namespace tarnwick::ui {
namespace {

// The same values in OpenGL 3.0 and in the ARB and EXT extensions.
constexpr GLenum FRAMEBUFFER = 0x8D40;
constexpr GLenum READ_FRAMEBUFFER = 0x8CA8;
constexpr GLenum DRAW_FRAMEBUFFER = 0x8CA9;
constexpr GLenum RENDERBUFFER = 0x8D41;
constexpr GLenum COLOR_ATTACHMENT0 = 0x8CE0;
constexpr GLenum FRAMEBUFFER_COMPLETE = 0x8CD5;
constexpr GLenum RGBA8 = 0x8058;

/// Whether the space-separated extension list names `name` exactly.
bool has_extension(const char* list, const char* name) {
    if (list == nullptr) return false;
    const std::size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name)) {
        // A hit inside a longer name does not count: GL_EXT_framebuffer_blit also begins
        // GL_EXT_framebuffer_blit_layers. The byte before is read only when p is past the start of
        // the list.
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == ' ' || p[length] == '\0';
        if (starts && ends) return true;
    }
    return false;
}

/// The context's major version, from its version text ("2.1 Mesa ...").
int major_version() {
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    // Text that is missing or does not begin with a number gives 0, which start() takes for older
    // than 3, leaving the extension list to decide.
    if (text == nullptr || std::sscanf(text, "%d.%d", &major, &minor) < 1) return 0;
    return major;
}

}  // namespace

struct FrameStore::Functions {
    void(APIENTRY* gen_framebuffers)(GLsizei, GLuint*);
    void(APIENTRY* delete_framebuffers)(GLsizei, const GLuint*);
    void(APIENTRY* bind_framebuffer)(GLenum, GLuint);
    GLenum(APIENTRY* check_framebuffer_status)(GLenum);
    void(APIENTRY* framebuffer_renderbuffer)(GLenum, GLenum, GLenum, GLuint);
    void(APIENTRY* gen_renderbuffers)(GLsizei, GLuint*);
    void(APIENTRY* delete_renderbuffers)(GLsizei, const GLuint*);
    void(APIENTRY* bind_renderbuffer)(GLenum, GLuint);
    void(APIENTRY* renderbuffer_storage)(GLenum, GLenum, GLsizei, GLsizei);
    void(APIENTRY* blit_framebuffer)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                     GLbitfield, GLenum);
};

FrameStore::FrameStore() = default;
// Frees the function table but no GL objects, which need stop(true) while the context is still
// current.
FrameStore::~FrameStore() = default;

bool FrameStore::start(GetProc get_proc, bool core_profile) {
    started_ = false;
    // OpenGL 3.0 and ARB_framebuffer_object name the functions plainly,
    // the older EXT extensions with a suffix.
    const char* suffix = nullptr;
    // A core profile is settled first because glGetString(GL_EXTENSIONS) is an error there.
    if (core_profile || major_version() >= 3) {
        suffix = "";
    } else {
        const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (has_extension(list, "GL_ARB_framebuffer_object")) {
            suffix = "";
        } else if (has_extension(list, "GL_EXT_framebuffer_object") &&
                   has_extension(list, "GL_EXT_framebuffer_blit")) {
            // Under EXT the blit is an extension of its own, and present() needs it, so both are
            // required.
            suffix = "EXT";
        }
    }
    if (suffix == nullptr) return false;
    auto f = std::make_unique<Functions>();
    bool complete = true;
    const auto find = [&](auto& pointer, const char* name) {
        const std::string full = std::string("gl") + name + suffix;
        void* address = get_proc(full.c_str());
        complete = complete && address != nullptr;
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(address);
    };
    find(f->gen_framebuffers, "GenFramebuffers");
    find(f->delete_framebuffers, "DeleteFramebuffers");
    find(f->bind_framebuffer, "BindFramebuffer");
    find(f->check_framebuffer_status, "CheckFramebufferStatus");
    find(f->framebuffer_renderbuffer, "FramebufferRenderbuffer");
    find(f->gen_renderbuffers, "GenRenderbuffers");
    find(f->delete_renderbuffers, "DeleteRenderbuffers");
    find(f->bind_renderbuffer, "BindRenderbuffer");
    find(f->renderbuffer_storage, "RenderbufferStorage");
    find(f->blit_framebuffer, "BlitFramebuffer");
    // One absent function fails the start as a whole, before gl_ is replaced.
    if (!complete) return false;
    gl_ = std::move(f);
    started_ = true;
    return true;
}

// free_buffers() runs before started_ is cleared, since it does nothing once that is false. With a
// dead context the names are forgotten without a GL call.
void FrameStore::stop(bool gl_alive) {
    if (gl_alive) free_buffers();
    framebuffer_ = colour_ = 0;
    width_ = height_ = 0;
    started_ = false;
}

void FrameStore::free_buffers() {
    if (!started_) return;
    if (framebuffer_ != 0) gl_->delete_framebuffers(1, &framebuffer_);
    if (colour_ != 0) gl_->delete_renderbuffers(1, &colour_);
    framebuffer_ = colour_ = 0;
}

bool FrameStore::make(std::uint32_t width, std::uint32_t height) {
    free_buffers();
    // The size stays 0 until the new buffers prove complete, so a failure cannot look like a store
    // of the wanted size.
    width_ = height_ = 0;
    gl_->gen_renderbuffers(1, &colour_);
    gl_->bind_renderbuffer(RENDERBUFFER, colour_);
    gl_->renderbuffer_storage(RENDERBUFFER, RGBA8, static_cast<GLsizei>(width),
                              static_cast<GLsizei>(height));
    gl_->bind_renderbuffer(RENDERBUFFER, 0);
    gl_->gen_framebuffers(1, &framebuffer_);
    gl_->bind_framebuffer(FRAMEBUFFER, framebuffer_);
    gl_->framebuffer_renderbuffer(FRAMEBUFFER, COLOR_ATTACHMENT0, RENDERBUFFER, colour_);
    const bool complete = gl_->check_framebuffer_status(FRAMEBUFFER) == FRAMEBUFFER_COMPLETE;
    gl_->bind_framebuffer(FRAMEBUFFER, 0);
    if (!complete) {
        free_buffers();
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool FrameStore::bind(std::uint32_t width, std::uint32_t height, bool& fresh) {
    fresh = false;
    if (!started_ || width == 0 || height == 0) return false;
    // At the same size the last frame is still there to draw over. From 800x600 to 801x600 the
    // buffers are made anew, and the caller must draw everything.
    if (width != width_ || height != height_ || framebuffer_ == 0) {
        if (!make(width, height)) {
            // A store that cannot be made now will not be made later either.
            stop(true);
            return false;
        }
        fresh = true;
    }
    gl_->bind_framebuffer(FRAMEBUFFER, framebuffer_);
    return true;
}

void FrameStore::present() {
    if (!started_ || framebuffer_ == 0) return;
    const auto w = static_cast<GLint>(width_);
    const auto h = static_cast<GLint>(height_);
    gl_->bind_framebuffer(READ_FRAMEBUFFER, framebuffer_);
    gl_->bind_framebuffer(DRAW_FRAMEBUFFER, 0);
    // A blit is clipped by the scissor box, so a test left on could copy only part of the frame.
    glDisable(GL_SCISSOR_TEST);
    gl_->blit_framebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Binds both targets, so a readback after this reads the window's buffer and not the store.
    gl_->bind_framebuffer(FRAMEBUFFER, 0);
}

}  // namespace tarnwick::ui
