#include "clap_gui.h"

#include <cstring>
#include <string>

#include "clap_instance.h"

namespace ostrel {
namespace {

ClapInstance& self(const clap_plugin_t* p) {
    return ClapInstance::from(p);
}

}  // namespace

const clap_plugin_gui_t gui_extension{
    [](const clap_plugin_t* p, const char* api, bool floating) {
        return self(p).gui_supported(api, floating);
    },
    [](const clap_plugin_t*, const char** api, bool* floating) {
        if (api == nullptr || floating == nullptr) return false;
        *api = GUI_API;
        *floating = false;
        return true;
    },
    [](const clap_plugin_t* p, const char* api, bool floating) {
        return self(p).gui_create(api, floating);
    },
    [](const clap_plugin_t* p) { self(p).gui_destroy(); },
    [](const clap_plugin_t* p, double scale) { return self(p).gui_set_scale(scale); },
    [](const clap_plugin_t* p, std::uint32_t* w, std::uint32_t* h) {
        return self(p).gui_get_size(w, h);
    },
    [](const clap_plugin_t*) { return false; },                                  // can_resize
    [](const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },        // get_resize_hints
    [](const clap_plugin_t*, std::uint32_t*, std::uint32_t*) { return false; },  // adjust_size
    [](const clap_plugin_t* p, std::uint32_t w, std::uint32_t h) {
        return self(p).gui_set_size(w, h);
    },
    [](const clap_plugin_t* p, const clap_window_t* window) {
        return self(p).gui_set_parent(window);
    },
    [](const clap_plugin_t*, const clap_window_t*) { return false; },  // set_transient
    [](const clap_plugin_t*, const char*) {},                          // suggest_title
    [](const clap_plugin_t* p) { return self(p).gui_show(); },
    [](const clap_plugin_t* p) { return self(p).gui_hide(); },
};

const clap_plugin_timer_support_t timer_extension{
    [](const clap_plugin_t* p, clap_id id) { self(p).on_timer(id); },
};

const clap_plugin_posix_fd_support_t fd_extension{
    [](const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { self(p).on_fd(fd); },
};

bool ClapInstance::gui_supported(const char* api, bool floating) const {
    return api != nullptr && !floating && std::strcmp(api, GUI_API) == 0;
}

bool ClapInstance::gui_create(const char* api, bool floating) {
    if (!gui_supported(api, floating) || gui_created_ || face_.editor_open()) return false;
#ifndef _WIN32
    // Without the host's timer nothing would drive the frames.
    if (host_timer_ == nullptr || host_timer_->register_timer == nullptr ||
        host_timer_->unregister_timer == nullptr) {
        log(CLAP_LOG_ERROR, "Ostrel: the editor needs a host that offers clap.timer-support");
        return false;
    }
#endif
    gui_created_ = true;
    return true;
}

void ClapInstance::gui_destroy() {
    if (host_timer_ != nullptr && timer_id_ != CLAP_INVALID_ID) {
        host_timer_->unregister_timer(host_, timer_id_);
    }
    timer_id_ = CLAP_INVALID_ID;
    if (host_fd_ != nullptr && registered_fd_ >= 0) host_fd_->unregister_fd(host_, registered_fd_);
    registered_fd_ = -1;
    face_.close_editor();
    gui_created_ = false;
}

bool ClapInstance::gui_set_scale(double scale) {
    return face_.set_editor_scale(static_cast<float>(scale));
}

bool ClapInstance::gui_get_size(std::uint32_t* width, std::uint32_t* height) const {
    if (width == nullptr || height == nullptr) return false;
    const auto px = face_.editor_size();
    *width = px.width;
    *height = px.height;
    return true;
}

bool ClapInstance::gui_set_size(std::uint32_t width, std::uint32_t height) {
    return face_.editor_size_offered({width, height});
}

bool ClapInstance::gui_set_parent(const clap_window_t* window) {
    if (!gui_created_ || window == nullptr || face_.editor_open()) return false;
#ifdef _WIN32
    const auto parent = reinterpret_cast<std::uintptr_t>(window->win32);
#else
    const auto parent = static_cast<std::uintptr_t>(window->x11);
#endif
    EditorHostCalls calls;
    calls.resize = [this](tarnwick::ui::WindowSize px) {
        return host_gui_ != nullptr && host_gui_->request_resize != nullptr &&
               host_gui_->request_resize(host_, px.width, px.height);
    };
    calls.size_kept = [this] {
        if (host_state_ != nullptr && host_state_->mark_dirty != nullptr)
            host_state_->mark_dirty(host_);
    };
    if (host_menu_ != nullptr && host_menu_->can_popup != nullptr && host_menu_->popup != nullptr) {
        // The host's menu for the knob's parameter, where the right-click was.
        calls.context_menu = [this](std::uint32_t id, int x, int y) {
            if (!host_menu_->can_popup(host_)) return false;
            const clap_context_menu_target_t target{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, id};
            return host_menu_->popup(host_, &target, 0, x, y);
        };
    }
    std::string error;
    if (!face_.open_editor(parent, std::move(calls), error)) {
        log(CLAP_LOG_ERROR, ("Ostrel: the editor could not open: " + error).c_str());
        return false;
    }
    log(CLAP_LOG_DEBUG, ("Ostrel editor: " + face_.editor_description()).c_str());
#ifndef _WIN32
    host_timer_->register_timer(host_, PluginFace::editor_frame_period_ms(), &timer_id_);
    if (host_fd_ != nullptr && host_fd_->register_fd != nullptr) {
        const int fd = face_.editor_fd();
        if (fd >= 0 && host_fd_->register_fd(host_, fd, CLAP_POSIX_FD_READ)) registered_fd_ = fd;
    }
#endif
    return true;
}

bool ClapInstance::gui_show() {
    return face_.show_editor();
}

bool ClapInstance::gui_hide() {
    return face_.hide_editor();
}

void ClapInstance::on_timer(clap_id id) {
    if (id == timer_id_) face_.editor_tick();
}

void ClapInstance::on_fd(int fd) {
    if (fd == registered_fd_) face_.editor_events();
}

}  // namespace ostrel
