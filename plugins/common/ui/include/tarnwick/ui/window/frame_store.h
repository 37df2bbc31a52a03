#pragma once

// The last frame kept in a colour buffer of our own (a framebuffer object),
// so that a frame can draw only what changed over it and still show the
// whole picture: the window's own back buffer is undefined after each swap.
// Needs OpenGL 3.0, ARB_framebuffer_object, or EXT_framebuffer_object with
// EXT_framebuffer_blit; where the context has none, frames are drawn whole.

#include <cstdint>
#include <memory>

namespace tarnwick::ui {

class FrameStore {
  public:
    FrameStore();
    ~FrameStore();

    /// The window system's lookup of OpenGL functions.
    using GetProc = void* (*)(const char* name);

    /// With the context current: finds what the store needs. False where the
    /// context has no framebuffer objects.
    bool start(GetProc get_proc, bool core_profile);
    /// With the context current (or, when `gl_alive` is false, none): frees
    /// the buffer.
    void stop(bool gl_alive);
    bool started() const { return started_; }

    /// Binds the store for drawing at `width` x `height` pixels, remade when
    /// the size changed: `fresh` then tells that it holds no picture. False
    /// when it cannot be made (draw into the window instead).
    bool bind(std::uint32_t width, std::uint32_t height, bool& fresh);
    /// Copies the kept frame into the window's back buffer and draws into
    /// the window again.
    void present();

  private:
    struct Functions;
    bool make(std::uint32_t width, std::uint32_t height);
    void free_buffers();

    std::unique_ptr<Functions> gl_;
    bool started_ = false;
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
};

}  // namespace tarnwick::ui
