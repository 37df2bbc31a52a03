#pragma once

// The editor object of one plug-in instance: the editor state that outlives
// window openings, the glue, and the open window. Runs the frame step that
// moves meters, values, edits and the listen mode around draw_editor.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "editor_state.h"
#include "lib/editor_glue.h"
#include "param_edit_queue.h"
#include "plugin_params.h"
#include "shared_state.h"
#include "window/gl_window.h"

namespace ostrel {

class OstrelEditor {
  public:
    /// `request_flush` asks the host to flush queued edits while not processing.
    OstrelEditor(std::shared_ptr<PluginParams> params, std::shared_ptr<SharedState> shared,
                 std::function<void()> edits_queued);
    ~OstrelEditor();

    tarnwick::ui::EditorGlue& glue() { return glue_; }
    ParamEditQueue& edits() { return edits_; }
    bool is_open() const { return window_ != nullptr; }

    /// Opens the window inside `parent`; false (with `error`) when it cannot.
    bool show_window(std::uintptr_t parent, std::string& error);
    void close_window();
    /// One frame: `ask_host_resize` forwards corner resizes (pixels).
    void tick(const std::function<bool(tarnwick::ui::WindowSize)>& ask_host_resize);
    void process_events();
    int event_fd() const;
    void resize_window(tarnwick::ui::WindowSize logical);

    /// The frame step itself (public for headless tests).
    void frame_step();
    ui::EditorState& state() { return state_; }

  private:
    class Sink;

    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<SharedState> shared_;
    std::function<void()> edits_queued_;
    ParamEditQueue edits_;
    std::mutex state_lock_;
    ui::EditorState state_;
    tarnwick::ui::EditorGlue glue_;
    std::unique_ptr<tarnwick::ui::GlWindow> window_;
};

}  // namespace ostrel
