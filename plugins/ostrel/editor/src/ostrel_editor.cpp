#include "ostrel_editor.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "ostrel/ui/editor_facts.h"

#include "ostrel/ui/draw_editor.h"
#include "tarnwick/ui/theme.h"

namespace ostrel {

/// Turns the gesture rule's calls into host edits. The value is also stored
/// into the parameter at once, so the editor's next frames see it even when
/// the host's buffer is long and the event reaches it only later.
class OstrelEditor::Sink final : public ui::ParamEditSink {
  public:
    explicit Sink(OstrelEditor& editor) : editor_(editor) {}
    ~Sink() override {
        if (queued_ && editor_.edits_queued_) editor_.edits_queued_();
    }
    void begin_gesture(std::size_t index) override {
        push({ParamEdit::Kind::Begin, id_of(index), 0.0});
    }
    void set_value(std::size_t index, float plain) override {
        Param& param = (*editor_.params_)[index];
        const double normalized = to_normalized(param.info(), plain);
        param.set_normalized(normalized);
        push({ParamEdit::Kind::Value, id_of(index), normalized});
    }
    void end_gesture(std::size_t index) override {
        push({ParamEdit::Kind::End, id_of(index), 0.0});
    }

  private:
    std::uint32_t id_of(std::size_t index) const { return (*editor_.params_)[index].host_id(); }
    void push(const ParamEdit& e) {
        editor_.edits_.push(e);
        queued_ = true;
    }
    OstrelEditor& editor_;
    bool queued_ = false;
};

std::unique_ptr<EditorSession> make_editor_session(const EditorContext& context) {
    return std::make_unique<OstrelEditor>(context);
}

OstrelEditor::OstrelEditor(const EditorContext& context)
    : params_(context.params),
      shared_(context.shared),
      edits_(context.edits),
      edits_queued_(context.edits_queued),
      glue_(params_->editor_state) {}

OstrelEditor::~OstrelEditor() {
    close();
}

bool OstrelEditor::open(std::uintptr_t parent, EditorHostCalls calls, std::string& error) {
    if (window_) return false;
    host_ = std::move(calls);
    {
        // A new window starts at normal output (a rescaled one keeps its choice).
        std::lock_guard<std::mutex> guard(state_lock_);
        state_.listen_mode = ListenMode::Normal;
    }
    tarnwick::ui::WindowCallbacks callbacks;
    callbacks.before_frame = [this] {
        const auto ask_host = [this](tarnwick::ui::WindowSize px) {
            return host_.resize && host_.resize(px);
        };
        const bool kept = glue_.apply_pending_resize(
            ask_host, [this](tarnwick::ui::WindowSize s) { window_->resize(s); });
        if (kept && host_.size_kept) host_.size_kept();
    };
    callbacks.on_created = [this](ImGuiContext* ctx) {
        tarnwick::ui::attach_kit(ctx, glue_.scale_factor());
        tarnwick::ui::install_theme(ctx);
    };
    callbacks.has_news = [this] { return has_news(); };
    callbacks.on_frame = [this](ImGuiContext*) {
        std::lock_guard<std::mutex> guard(state_lock_);
        frame_step();
    };
    callbacks.after_frame = [this] { ask_host_for_menu(); };
    callbacks.on_destroy = [](ImGuiContext* ctx) { tarnwick::ui::detach_kit(ctx); };
    callbacks.keyboard_need = [] { return tarnwick::ui::keyboard_need(); };
    callbacks.system_scale_changed = [this](float factor) {
        if (system_scale_changed_) system_scale_changed_(factor);
    };
    window_ =
        tarnwick::ui::GlWindow::open(parent, params_->editor_state.size(), glue_.scale_factor(),
                                     ui::FRAME_PERIOD_MS, std::move(callbacks), error);
    if (!window_) return false;
    // A new window starts at normal output: the audio side must not see it
    // showing with the last window's listen mode before its first frame.
    shared_->listen.store(static_cast<std::uint8_t>(ListenMode::Normal), std::memory_order_relaxed);
    params_->editor_state.showing.store(true, std::memory_order_release);
    return true;
}

void OstrelEditor::close() {
    params_->editor_state.showing.store(false, std::memory_order_release);
    shared_->listen.store(static_cast<std::uint8_t>(ListenMode::Normal), std::memory_order_relaxed);
    window_.reset();
}

bool OstrelEditor::hide() {
    if (!window_) return false;
    // Hidden first, so the audio side never sees a hidden editor's choice.
    params_->editor_state.showing.store(false, std::memory_order_release);
    shared_->listen.store(static_cast<std::uint8_t>(ListenMode::Normal), std::memory_order_relaxed);
    {
        // Shown again, the editor starts at normal output, as a new one does.
        std::lock_guard<std::mutex> guard(state_lock_);
        state_.listen_mode = ListenMode::Normal;
    }
    window_->set_paused(true);
    return true;
}

bool OstrelEditor::show() {
    if (!window_) return false;
    window_->set_paused(false);
    params_->editor_state.showing.store(true, std::memory_order_release);
    return true;
}

void OstrelEditor::tick() {
    if (window_) window_->tick();
}

void OstrelEditor::process_events() {
    if (window_) window_->process_events();
}

int OstrelEditor::event_fd() const {
    return window_ ? window_->event_fd() : -1;
}

void OstrelEditor::resize(tarnwick::ui::WindowSize logical) {
    if (window_) window_->resize(logical);
}

std::string OstrelEditor::gl_description() const {
    return window_ ? window_->gl_description() : std::string();
}

bool OstrelEditor::rescale(float factor) {
    if (!glue_.change_scale_factor(factor)) return false;
    if (window_) window_->set_scale(factor);
    return true;
}

bool OstrelEditor::follow_meters() {
    // Longer than any block a host hands in real time (8192 frames at 44.1 kHz
    // is 0.19 s), short enough that the meters rest within about a second.
    constexpr auto AUDIO_GONE_AFTER = std::chrono::milliseconds(500);
    const auto now = std::chrono::steady_clock::now();
    const std::uint32_t blocks = shared_->blocks_processed.load(std::memory_order_relaxed);
    if (blocks != seen_blocks_) {
        seen_blocks_ = blocks;
        last_audio_ = now;
    }
    const bool audio_arrives = !shared_->audio_stopped.load(std::memory_order_relaxed) &&
                               now - last_audio_ < AUDIO_GONE_AFTER;
    MeterSnapshot incoming;
    const bool fresh = shared_->meters.take(incoming);  // a stale one is dropped
    if (audio_arrives && fresh) {
        // A stopped transport still sends records, all alike: no news.
        const bool news = std::memcmp(&incoming, &state_.snapshot, sizeof incoming) != 0;
        state_.snapshot = incoming;
        at_rest_ = false;
        return news;
    }
    if (audio_arrives || at_rest_) return false;
    state_.snapshot = resting_snapshot(state_.snapshot);
    at_rest_ = true;
    return true;
}

bool OstrelEditor::has_news() {
    std::lock_guard<std::mutex> guard(state_lock_);
    bool news = follow_meters();
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        news |= (*params_)[i].unmodulated_plain() != drawn_values_[i];
    return news;
}

void OstrelEditor::ask_host_for_menu() {
    std::optional<ui::MenuRequest> request;
    {
        std::lock_guard<std::mutex> guard(state_lock_);
        request = std::exchange(state_.menu_request, std::nullopt);
    }
    if (!request || !host_.context_menu) return;  // no host menu: a right-click does nothing
    const float scale = glue_.scale_factor();
    const std::uint32_t id = (*params_)[request->param].host_id();
    const auto x = static_cast<int>(std::lround(request->x * scale));
    const auto y = static_cast<int>(std::lround(request->y * scale));
    release_menu_button_ = true;
    // The host may run its menu's own event loop and close the editor in it:
    // a copy of the call, and nothing of this object touched after it.
    const auto menu = host_.context_menu;
    (void)menu(id, x, y);
}

void OstrelEditor::frame_step() {
    if (std::exchange(release_menu_button_, false)) {
        ImGui::GetIO().MouseDown[ImGuiMouseButton_Right] = false;
    }
    // 1. The newest meter record; none keeps the previous one.
    follow_meters();

    // 2. This frame's values and an untouched copy. The editor edits what the
    // host automates and saves: the value before the host's modulation (a
    // modulated value written back would add the offset again every frame).
    ui::ControlValues values;
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        values[i] = (*params_)[i].unmodulated_plain();
    const ui::ControlValues before = values;
    drawn_values_ = values;

    // 3. The editor in its resizable area.
    glue_.show_resizable_area([&] { ui::draw_editor(values, state_); });

    // 4. Edits to the host, 5. the listen mode to the audio thread.
    {
        Sink sink(*this);
        ui::apply_gesture_rule(before, values, state_.pointer_down, state_.gesture_open, sink);
    }
    shared_->listen.store(static_cast<std::uint8_t>(state_.listen_mode), std::memory_order_relaxed);
}

}  // namespace ostrel
