// PluginFace: the editor session, with the rules every format's host meets:
// the host may not resize the editor (only its own corner asks, with the
// host's consent), a scale factor before opening, or at any time through
// rescale_editor.

#include "face_state.h"
#include "ostrel/ui/editor_facts.h"

namespace ostrel {

bool PluginFace::State::ask_host_resize(tarnwick::ui::WindowSize pixels) {
    // Hosts tell the view its new size while they answer.
    asking = pixels;
    const bool granted = editor_calls.resize && editor_calls.resize(pixels);
    asking = {};
    return granted;
}

std::uintptr_t PluginFace::editor_window() const {
    return state_->editor ? state_->editor->native_window() : 0;
}

void PluginFace::attach_editor(EditorFactory editor, std::function<void()> edits_waiting) {
    detach_editor();
    if (editor == nullptr) return;
    State& s = *state_;
    s.edits_waiting = edits_waiting;
    s.editor = editor(
        EditorContext{s.plugin.params(), s.plugin.shared(), s.edits, std::move(edits_waiting)});
}

void PluginFace::detach_editor() {
    // The editor, its host calls and every function object go now: they may
    // be code of a library the host unloads next (LV2's UI).
    close_editor();
    state_->editor.reset();
}

bool PluginFace::has_editor() const {
    return state_->editor != nullptr;
}

bool PluginFace::editor_open() const {
    return state_->editor && state_->editor->is_open();
}

bool PluginFace::open_editor(std::uintptr_t parent, EditorHostCalls calls, std::string& error) {
    State& s = *state_;
    if (!s.editor) {
        error = "this build has no editor";
        return false;
    }
    if (s.editor->is_open()) {
        error = "the editor is open already";
        return false;
    }
    s.editor_calls = std::move(calls);
    EditorHostCalls through_face;
    through_face.resize = [&s](tarnwick::ui::WindowSize pixels) {
        return s.ask_host_resize(pixels);
    };
    through_face.size_kept = [&s] {
        if (s.editor_calls.size_kept) s.editor_calls.size_kept();
    };
    if (s.editor_calls.context_menu) {
        through_face.context_menu = [&s](std::uint32_t id, int x, int y) {
            // A copy: the host may close the editor while its menu shows.
            const auto menu = s.editor_calls.context_menu;
            return menu && menu(id, x, y);
        };
    }
    return s.editor->open(parent, std::move(through_face), error);
}

void PluginFace::close_editor() {
    State& s = *state_;
    if (s.editor) {
        s.editor->on_system_scale_change(nullptr);
        s.editor->close();
    }
    s.editor_calls = {};
}

bool PluginFace::hide_editor() {
    return state_->editor && state_->editor->hide();
}

bool PluginFace::show_editor() {
    return state_->editor && state_->editor->show();
}

void PluginFace::editor_tick() {
    if (state_->editor) state_->editor->tick();
}

void PluginFace::editor_events() {
    if (state_->editor) state_->editor->process_events();
}

int PluginFace::editor_fd() const {
    return state_->editor ? state_->editor->event_fd() : -1;
}

std::string PluginFace::editor_description() const {
    return state_->editor ? state_->editor->gl_description() : std::string();
}

tarnwick::ui::WindowSize PluginFace::editor_size() const {
    if (!state_->editor) return {0, 0};
    return state_->editor->size_in_pixels();
}

bool PluginFace::usable_editor_scale(float factor) {
    return tarnwick::ui::usable_scale_factor(factor);
}

bool PluginFace::set_editor_scale(float factor) {
    return state_->editor && state_->editor->set_scale_while_closed(factor);
}

bool PluginFace::rescale_editor(float factor) {
    State& s = *state_;
    if (!s.editor) return false;
    if (factor == s.editor->scale()) return true;
    if (!s.editor->rescale(factor)) return false;
    // An open editor is now drawn at the factor: its host frames it anew.
    if (s.editor->is_open()) s.ask_host_resize(editor_size());
    return true;
}

float PluginFace::editor_scale() const {
    return state_->editor ? state_->editor->scale() : 1.0f;
}

std::uint32_t PluginFace::editor_frame_period_ms() {
    return ui::FRAME_PERIOD_MS;
}

bool PluginFace::editor_size_offered(tarnwick::ui::WindowSize pixels) {
    if (!state_->editor) return false;
    const auto same = [](tarnwick::ui::WindowSize a, tarnwick::ui::WindowSize b) {
        return a.width == b.width && a.height == b.height;
    };
    return same(pixels, editor_size()) || same(pixels, state_->asking);
}

float PluginFace::editor_system_scale(std::uintptr_t window) const {
    return state_->editor ? state_->editor->system_scale_of(window) : 0.0f;
}

void PluginFace::on_editor_system_scale(std::function<void(float)> changed) {
    if (state_->editor) state_->editor->on_system_scale_change(std::move(changed));
}

}  // namespace ostrel
