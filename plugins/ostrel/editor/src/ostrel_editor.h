#pragma once

// The editor object of one plug-in instance: the editor state that outlives
// window openings, the glue, and the open window. Runs the frame step that
// moves meters, values, edits and the listen mode around draw_editor. The
// plug-in's face drives it as its EditorSession.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "editor_context.h"
#include "ostrel/instance/editor_session.h"
#include "ostrel/ui/editor_state.h"
#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/window/gl_window.h"

namespace ostrel {

class OstrelEditor final : public EditorSession {
  public:
    explicit OstrelEditor(const EditorContext& context);
    ~OstrelEditor() override;

    // EditorSession
    /// Opens the window inside `parent`; corner resizes go to the host, and
    /// `size_kept` runs when a new size was kept (the project must be saved
    /// again). False (with `error`) when it cannot open.
    bool open(std::uintptr_t parent, EditorHostCalls calls, std::string& error) override;
    void close() override;
    bool is_open() const override { return window_ != nullptr; }
    /// The host hides the open window: the audio plays normal again and no
    /// frames are drawn until show(). False without a window.
    bool hide() override;
    bool show() override;
    void tick() override;
    void process_events() override;
    int event_fd() const override;
    std::string gl_description() const override;
    std::uintptr_t native_window() const override { return window_ ? window_->native_handle() : 0; }
    float scale() const override { return glue_.scale_factor(); }
    bool set_scale_while_closed(float factor) override { return glue_.set_scale_factor(factor); }
    /// The window open or not: an open one keeps its logical size and layout
    /// and is drawn at the factor. False for a factor that is no scale.
    bool rescale(float factor) override;
    /// The editor's size in physical pixels (a pending corner request, or the
    /// current size) at its scale factor: what hosts are told.
    tarnwick::ui::WindowSize size_in_pixels() const override {
        return tarnwick::ui::to_pixels(glue_.current_size(), glue_.scale_factor());
    }
    void resize(tarnwick::ui::WindowSize logical) override;
    float system_scale_of(std::uintptr_t window) const override {
        return tarnwick::ui::GlWindow::system_scale_of(window);
    }
    void on_system_scale_change(std::function<void(float)> changed) override {
        system_scale_changed_ = std::move(changed);
    }

    // For tests and tools that look inside.
    tarnwick::ui::EditorGlue& glue() { return glue_; }
    tarnwick::ui::GlWindow* window() { return window_.get(); }

    /// The frame step itself (public for headless tests).
    void frame_step();
    /// After a frame: a right-click on a knob asks the host for its menu for
    /// that parameter (public for headless tests).
    void ask_host_for_menu();
    /// Whether a frame may show something new: a meter record that differs
    /// from the one drawn, meters coming to rest, or a value the host changed.
    bool has_news();
    ui::EditorState& state() { return state_; }

  private:
    class Sink;

    /// Takes the newest meter record while audio arrives; once it stops (the
    /// host said so, or no block came for a while) the meters come to rest
    /// as on processed silence. True when what the meters show changed.
    bool follow_meters();

    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<SharedState> shared_;
    ParamEditQueue& edits_;
    std::function<void()> edits_queued_;
    std::mutex state_lock_;
    ui::EditorState state_;
    ui::ControlValues drawn_values_{};
    std::uint32_t seen_blocks_ = 0;
    std::chrono::steady_clock::time_point last_audio_{};
    bool at_rest_ = true;  // the first record shows before any audio
    /// The host's menu took the right button's release: the next frame lets
    /// the button go.
    bool release_menu_button_ = false;
    tarnwick::ui::EditorGlue glue_;
    EditorHostCalls host_;
    std::function<void(float)> system_scale_changed_;
    std::unique_ptr<tarnwick::ui::GlWindow> window_;
};

}  // namespace ostrel
