// ostrel-host gui for a CLAP plug-in: its editor in a window of ours (X11 or
// Win32), driven by the timers and file descriptors it registers (Linux) or
// its own timer (Windows); resize requests granted.

#include <chrono>
#include <cstdio>
#include <iostream>

#include "gui_command.h"
#include "plugin_timers.h"
#include "window_host.h"

namespace tarnwick::host {
namespace {

/// Creates the editor and reports its size; false (with a message) if it cannot.
bool create_editor(HostedPlugin& p, const clap_plugin_gui_t* gui, const GuiOptions& options,
                   std::uint32_t& width, std::uint32_t& height) {
    if (gui == nullptr || !gui->is_api_supported(p.plugin(), WindowHost::clap_api(), false)) {
        std::cerr << "ostrel-host: the plug-in has no editor for " << WindowHost::clap_api()
                  << " windows\n";
        return false;
    }
    if (!gui->create(p.plugin(), WindowHost::clap_api(), false)) {
        std::cerr << "ostrel-host: the plug-in refused to create its editor\n";
        return false;
    }
    if (options.scale != 1.0 && !gui->set_scale(p.plugin(), options.scale))
        std::cerr << "ostrel-host: the plug-in refused the scale " << options.scale << "\n";
    if (!gui->get_size(p.plugin(), &width, &height) || width == 0 || height == 0) {
        std::cerr << "ostrel-host: the plug-in reported no editor size\n";
        gui->destroy(p.plugin());
        return false;
    }
    return true;
}

bool set_parent(HostedPlugin& p, const clap_plugin_gui_t* gui, const WindowHost& host) {
    clap_window_t window{};
    window.api = WindowHost::clap_api();
#ifdef _WIN32
    window.win32 = reinterpret_cast<clap_hwnd>(host.native());
#else
    window.x11 = static_cast<clap_xwnd>(host.native());
#endif
    return gui->set_parent(p.plugin(), &window);
}

void print_edits(const HostedPlugin& p) {
    for (const OutputEvent& e : p.output_events) {
        std::printf("edit: %s %u %g\n",
                    e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin"
                    : e.type == CLAP_EVENT_PARAM_VALUE       ? "perform"
                                                             : "end",
                    e.id, e.value);
    }
}

}  // namespace

int run_gui(HostedPlugin& p, const GuiOptions& options) {
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    std::uint32_t width = 0, height = 0;
    if (!create_editor(p, gui, options, width, height)) return 1;
    std::string error;
    const std::unique_ptr<WindowHost> host = WindowHost::open(width, height, error);
    if (!host) {
        std::cerr << "ostrel-host: " << error << "\n";
        gui->destroy(p.plugin());
        return 1;
    }
    p.on_request_resize = [&host](std::uint32_t w, std::uint32_t h) {
        host->resize(w, h);
        return true;
    };
    int result = 0;
    const auto opening = std::chrono::steady_clock::now();
    if (set_parent(p, gui, *host)) {
        host_tick(p);  // the first frame
        std::printf(
            "editor opened: %u x %u pixels, first frame in %.1f ms\n", host->width(),
            host->height(),
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
                .count());
        // What the plug-in said while opening (its renderer, say).
        for (const std::string& line : p.log)
            std::printf("plug-in log: %s\n", line.c_str());
        gui->show(p.plugin());
        EditorRun run;
        run.process = [&p](auto& in, auto& out, std::uint32_t n) { p.process(in, out, n); };
        run.tick = [&p] { host_tick(p); };
        run.after_drag = [&p] { p.flush(); };
        // A debug line of the plug-in's naming its renderer (Ostrel's does).
        for (const std::string& line : p.log) {
            if (line.rfind(std::to_string(CLAP_LOG_DEBUG) + ": ", 0) == 0 &&
                line.find("renderer") != std::string::npos)
                run.renderer = line.substr(line.find(": ") + 2);
        }
        run.rescale = [&](double factor) {
            // CLAP allows a scale only while the editor is closed.
            if (!gui->set_scale(p.plugin(), factor))
                std::printf("the plug-in refused the scale %g while open\n", factor);
        };
        run_editor(*host, options, tick_period(p), run);
        print_edits(p);
        for (const HostedPlugin::MenuRequest& m : p.menu_requests) {
            std::string items;
            for (const std::string& item : m.plugin_items)
                items += (items.empty() ? "" : ", ") + item;
            std::printf("host menu: parameter %u at %d,%d (the plug-in adds: %s)\n", m.param, m.x,
                        m.y, items.empty() ? "nothing" : items.c_str());
        }
        if (!options.screenshot.empty() && !host->screenshot(options.screenshot)) result = 1;
    } else {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        for (const std::string& line : p.log)
            std::cerr << "  plug-in log: " << line << "\n";
        result = 1;
    }
    gui->destroy(p.plugin());
    p.on_request_resize = nullptr;
    return result;
}

}  // namespace tarnwick::host
