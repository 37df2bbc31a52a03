#pragma once

// The window layer: a child window inside the host's window with an OpenGL 3.2
// core context, running one Dear ImGui frame per tick. The owner drives it
// (the plug-in from the host's timer, the X connection's fd for input).

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lib/editor_glue.h"

namespace tarnwick::ui {

struct WindowCallbacks {
    /// Once, before the first frame, with the fresh context current.
    std::function<void(ImGuiContext*)> on_created;
    /// Every frame, between the toolkit's begin and end of frame.
    std::function<void(ImGuiContext*)> on_frame;
    /// Just before the context is destroyed.
    std::function<void(ImGuiContext*)> on_destroy;
};

class GlWindow {
  public:
    /// Opens a child of `parent` (an X11 window id on Linux, an HWND on
    /// Windows) of `logical` points at `scale`. Null with `error` set on failure.
    static std::unique_ptr<GlWindow> open(std::uintptr_t parent, WindowSize logical, float scale,
                                          WindowCallbacks callbacks, std::string& error);
    virtual ~GlWindow() = default;

    /// Handles pending input and draws one frame.
    virtual void tick() = 0;
    /// Handles pending input without drawing.
    virtual void process_events() = 0;
    /// Resizes the window to a logical size.
    virtual void resize(WindowSize logical) = 0;
    /// A file descriptor to watch for input (-1 when there is none).
    virtual int event_fd() const = 0;
    /// What the GL driver reported at start-up (version, profile, renderer).
    virtual const std::string& gl_description() const = 0;
};

}  // namespace tarnwick::ui
