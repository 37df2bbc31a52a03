// ostrel-host gui on Windows: the plug-in's editor in a top-level window of
// ours; the editor's child window runs its own frame timer on this thread.

#include <windows.h>

#include <iostream>

#include "gui_command.h"
#include "win32_host.h"

namespace tarnwick::host {
namespace {

/// Creates the editor and reports its size; false (with a message) if it cannot.
bool create_editor(HostedPlugin& p, const clap_plugin_gui_t& gui, const GuiOptions& options,
                   std::uint32_t& width, std::uint32_t& height) {
    if (!options.screenshot.empty()) {
        std::cerr << "ostrel-host: --screenshot is available on Linux only\n";
        return false;
    }
    if (!gui.create(p.plugin(), CLAP_WINDOW_API_WIN32, false)) {
        std::cerr << "ostrel-host: the plug-in refused to create its editor\n";
        return false;
    }
    if (options.scale != 1.0) gui.set_scale(p.plugin(), options.scale);
    if (!gui.get_size(p.plugin(), &width, &height) || width == 0 || height == 0) {
        std::cerr << "ostrel-host: the plug-in reported no editor size\n";
        return false;
    }
    return true;
}

}  // namespace

int run_gui(HostedPlugin& p, const GuiOptions& options) {
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui == nullptr || !gui->is_api_supported(p.plugin(), CLAP_WINDOW_API_WIN32, false)) {
        std::cerr << "ostrel-host: the plug-in has no editor for win32 windows\n";
        return 1;
    }
    std::uint32_t width = 0, height = 0;
    if (!create_editor(p, *gui, options, width, height)) return 1;
    HWND parent = open_host_window(static_cast<LONG>(width), static_cast<LONG>(height));
    p.on_request_resize = [&](std::uint32_t w, std::uint32_t h) {
        fit_window(parent, static_cast<LONG>(w), static_cast<LONG>(h));
        return true;
    };
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    int result = 0;
    if (gui->set_parent(p.plugin(), &window)) {
        const int frames = options.frames > 0 ? options.frames : 1 << 30;
        for (int i = 0; i < frames && pump(15); ++i) {
        }
    } else {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        result = 1;
    }
    gui->destroy(p.plugin());
    p.on_request_resize = nullptr;
    DestroyWindow(parent);
    return result;
}

}  // namespace tarnwick::host
