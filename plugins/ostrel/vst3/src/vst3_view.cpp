#include "vst3_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "vst3_plugin.h"

namespace ostrel::vst3 {
namespace {

using tarnwick::vst3::same_iid;

#ifdef _WIN32
constexpr const char* PLATFORM_TYPE = V3_VIEW_PLATFORM_TYPE_HWND;
#else
constexpr const char* PLATFORM_TYPE = V3_VIEW_PLATFORM_TYPE_X11;
#endif

bool supported(const char* type) {
    return type != nullptr && std::strcmp(type, PLATFORM_TYPE) == 0;
}

}  // namespace

const v3_plugin_view_cpp View::VIEW = [] {
    using T = tarnwick::vst3::UnknownFunctions<ViewInterface>;
    v3_plugin_view_cpp t{};
    T::fill(t);
    t.view.is_platform_type_supported = [](void*, const char* type) -> v3_result {
        return supported(type) ? V3_TRUE : V3_FALSE;
    };
    t.view.attached = [](void* p, void* parent, const char* type) {
        return ViewInterface::of(p).attached(parent, type);
    };
    t.view.removed = [](void* p) { return ViewInterface::of(p).removed(); };
    // Keys and the wheel stay with the host unless the editor's window has the focus.
    t.view.on_wheel = [](void*, float) -> v3_result { return V3_FALSE; };
    t.view.on_key_down = [](void*, std::int16_t, std::int16_t, std::int16_t) -> v3_result {
        return V3_FALSE;
    };
    t.view.on_key_up = [](void*, std::int16_t, std::int16_t, std::int16_t) -> v3_result {
        return V3_FALSE;
    };
    t.view.get_size = [](void* p, v3_view_rect* rect) { return ViewInterface::of(p).size(rect); };
    t.view.on_size = [](void* p, v3_view_rect* rect) { return ViewInterface::of(p).on_size(rect); };
    t.view.on_focus = [](void*, v3_bool) -> v3_result { return V3_OK; };
    t.view.set_frame = [](void* p, v3_plugin_frame** frame) -> v3_result {
        ViewInterface::of(p).frame_ = frame;
        return V3_OK;
    };
    // The host may not resize the editor: its own corner asks the host.
    t.view.can_resize = [](void*) -> v3_result { return V3_FALSE; };
    t.view.check_size_constraint = [](void* p, v3_view_rect* rect) {
        return ViewInterface::of(p).constrain(rect);
    };
    return t;
}();

const v3_plugin_view_content_scale_cpp View::SCALE = [] {
    using T = tarnwick::vst3::UnknownFunctions<ScaleInterface>;
    v3_plugin_view_content_scale_cpp t{};
    T::fill(t);
    t.scale.set_content_scale_factor = [](void* p, float factor) {
        return ViewInterface::of(p).set_scale(factor);
    };
    return t;
}();

View* View::create(Vst3Plugin& plugin) {
    return new (std::nothrow) View(plugin);
}

View::View(Vst3Plugin& plugin) : plugin_(&plugin) {
    plugin_->add_ref();
}

View::~View() {
    removed();
    if (plugin_ != nullptr) {
        plugin_->view_closed(this);
        plugin_->release();
    }
}

v3_result View::query(const v3_tuid iid, void** obj) {
    if (obj == nullptr) return V3_INVALID_ARG;
    *obj = nullptr;
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_view_iid)) {
        *obj = view_.as_interface();
    } else if (same_iid(iid, v3_plugin_view_content_scale_iid)) {
        *obj = scale_.as_interface();
    } else {
        return V3_NO_INTERFACE;
    }
    add_ref();
    return V3_OK;
}

std::uint32_t View::release() {
    const std::uint32_t left = refs_.release();
    if (left == 0) delete this;
    return left;
}

void View::detach_from_plugin() {
    removed();
}

v3_result View::attached(void* parent, const char* type) {
    if (plugin_ == nullptr || parent == nullptr || !supported(type)) return V3_FALSE;
    PluginFace& face = plugin_->face();
    if (face.editor_open()) return V3_FALSE;
    Vst3Plugin* plugin = plugin_;
#ifndef _WIN32
    // Frames and input come from the host's run loop; without one nothing would draw.
    run_loop_ = std::make_unique<tarnwick::vst3::RunLoopClient>(
        frame_,
        [plugin, &face] {
            plugin->log_faults();
            face.editor_tick();
        },
        [&face] { face.editor_events(); });
    if (!run_loop_->has_run_loop()) {
        run_loop_.reset();
        return V3_FALSE;
    }
#else
    // Windows hosts rarely tell a factor: the system's for the window is the one.
    const float system = face.editor_system_scale(reinterpret_cast<std::uintptr_t>(parent));
    if (!host_scaled_ && system > 0.0f) face.rescale_editor(system);
    face.on_editor_system_scale([this](float factor) {
        if (!host_scaled_) plugin_->face().rescale_editor(factor);
    });
#endif
    EditorHostCalls calls;
    calls.resize = [this](tarnwick::ui::WindowSize px) { return ask_host_resize(px); };
    calls.size_kept = [plugin] { plugin->mark_dirty(); };
    // The host's menu for a knob's parameter (where the host offers one).
    calls.context_menu = [plugin, view = as_interface()](std::uint32_t id, int x, int y) {
        return plugin->show_host_menu(view, id, x, y);
    };
    std::string error;
    if (!face.open_editor(reinterpret_cast<std::uintptr_t>(parent), std::move(calls), error)) {
        // VST3 gives a plug-in no log of the host's: the error output.
        std::fprintf(stderr, "Ostrel: the editor could not open: %s\n", error.c_str());
        run_loop_.reset();
        return V3_FALSE;
    }
    owns_window_ = true;
#ifndef _WIN32
    run_loop_->start_timer(PluginFace::editor_frame_period_ms());
    run_loop_->watch(face.editor_fd());
#endif
    return V3_OK;
}

v3_result View::removed() {
    // Only this view's own window and registrations: another view may have
    // opened the editor since (a host that re-initialises keeps old views).
    if (!owns_window_) return V3_OK;
    owns_window_ = false;
    if (run_loop_) run_loop_->stop();
    run_loop_.reset();
    if (plugin_ != nullptr) plugin_->face().close_editor();
    return V3_OK;
}

v3_result View::size(v3_view_rect* rect) const {
    if (rect == nullptr || plugin_ == nullptr) return V3_INVALID_ARG;
    const tarnwick::ui::WindowSize px = plugin_->face().editor_size();
    *rect = v3_view_rect{0, 0, static_cast<std::int32_t>(px.width),
                         static_cast<std::int32_t>(px.height)};
    return V3_OK;
}

v3_result View::constrain(v3_view_rect* rect) const {
    // The host may not resize the editor: the size it has is the only one.
    if (rect == nullptr || plugin_ == nullptr) return V3_INVALID_ARG;
    const tarnwick::ui::WindowSize px = plugin_->face().editor_size();
    rect->right = rect->left + static_cast<std::int32_t>(px.width);
    rect->bottom = rect->top + static_cast<std::int32_t>(px.height);
    return V3_OK;
}

v3_result View::on_size(const v3_view_rect* rect) {
    if (rect == nullptr || plugin_ == nullptr) return V3_INVALID_ARG;
    const auto side = [](std::int32_t from, std::int32_t to) {
        return static_cast<std::uint32_t>(std::max(to - from, 0));
    };
    const bool accepted = plugin_->face().editor_size_offered(
        {side(rect->left, rect->right), side(rect->top, rect->bottom)});
    return accepted ? V3_OK : V3_FALSE;
}

v3_result View::set_scale(float factor) {
    if (plugin_ == nullptr || !PluginFace::usable_editor_scale(factor)) return V3_FALSE;
    // Hosts send the factor before opening, after it, and again when the
    // window moves to another monitor: each one takes effect at once (not on
    // another view's open editor).
    host_scaled_ = true;
    PluginFace& face = plugin_->face();
    if (!owns_window_ && face.editor_open()) return V3_OK;
    return face.rescale_editor(factor) ? V3_OK : V3_FALSE;
}

bool View::ask_host_resize(tarnwick::ui::WindowSize px) {
    if (frame_ == nullptr) return false;
    auto** frame = static_cast<v3_plugin_frame**>(frame_);
    v3_view_rect rect{0, 0, static_cast<std::int32_t>(px.width),
                      static_cast<std::int32_t>(px.height)};
    return v3_cpp_obj(frame)->resize_view(frame, as_interface(), &rect) == V3_OK;
}

}  // namespace ostrel::vst3
