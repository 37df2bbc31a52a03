// ostrel-host gui for a VST3 bundle: the plug-in's view attached to a window
// of ours ("X11EmbedWindowID" or "HWND"), with a plug-in frame that grants
// resizes and, for Linux views, a run loop that serves the view's timers and
// file descriptors, as a VST3 host's main loop does.

#include "vst3_gui_command.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "tarnwick/vst3/com.h"
#include "vst3_commands.h"
#include "vst3_frame.h"
#include "vst3_loader.h"
#include "window_host.h"

namespace tarnwick::host {
namespace {

/// Tells the view a scale factor.
void apply_scale(v3_plugin_view** view, double factor) {
    auto** scale =
        tarnwick::vst3::query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
    if (scale == nullptr ||
        v3_cpp_obj(scale)->set_content_scale_factor(scale, static_cast<float>(factor)) != V3_OK) {
        std::cerr << "ostrel-host: the plug-in refused the scale " << factor << "\n";
    }
    tarnwick::vst3::release(scale);
}

/// The view's size in pixels, as it reports it.
std::pair<std::int32_t, std::int32_t> view_size(v3_plugin_view** view) {
    v3_view_rect rect{};
    v3_cpp_obj(view)->get_size(view, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

/// Attaches the view to a window of ours and runs it; the command's status.
int show_view(v3_plugin_view** view, HostedVst3& p, const GuiOptions& options) {
    const auto [width, height] = view_size(view);
    std::string error;
    const std::unique_ptr<WindowHost> host = WindowHost::open(
        static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), error);
    if (!host) {
        std::cerr << "ostrel-host: " << error << "\n";
        return 1;
    }
    Vst3Frame frame([&host](std::uint32_t w, std::uint32_t h) { host->resize(w, h); });
    v3_cpp_obj(view)->set_frame(view, frame.frame());
    const auto opening = std::chrono::steady_clock::now();
    int result = 0;
    if (v3_cpp_obj(view)->attached(view, reinterpret_cast<void*>(host->native()),
                                   WindowHost::vst3_platform_type()) == V3_OK) {
        frame.tick();  // the first frame
        const auto [w, h] = view_size(view);
        std::printf(
            "editor opened: %d x %d pixels, first frame in %.1f ms (%zu timer, %zu fd)\n", w, h,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opening)
                .count(),
            frame.timer_count(), frame.watch_count());
        EditorRun run;
        run.process = [&p](auto& in, auto& out, std::uint32_t n) { p.process(in, out, n); };
        run.tick = [&frame] { frame.tick(); };
        run.after_drag = [] {};
        run.rescale = [&](double factor) {
            apply_scale(view, factor);
            const auto [vw, vh] = view_size(view);
            std::printf("rescaled to %g while open: the editor is %d x %d, our window %u x %u\n",
                        factor, vw, vh, host->width(), host->height());
        };
        run_editor(*host, options, std::chrono::milliseconds(15), run);
        print_edits(p.edits);
        for (const HostedVst3::MenuRequest& m : p.menu_requests) {
            if (m.for_param) {
                std::printf("host menu: parameter %u at %d,%d\n", m.param, m.x, m.y);
            } else {
                std::printf("host menu: the whole plug-in at %d,%d\n", m.x, m.y);
            }
        }
        if (!options.screenshot.empty() && !host->screenshot(options.screenshot)) result = 1;
        v3_cpp_obj(view)->removed(view);
    } else {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        result = 1;
    }
    v3_cpp_obj(view)->set_frame(view, nullptr);
    return result;
}

}  // namespace

int run_gui_vst3(const std::string& bundle, const GuiOptions& options,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    LoadedVst3 loaded = load_or_report(bundle);
    if (!loaded.plugin || !queue_values(*loaded.plugin, values)) return 1;
    HostedVst3& p = *loaded.plugin;
    p.offer_context_menu = options.host_menu;
    if (options.play && !(p.set_channels(2) && p.activate(48000.0, 720))) {
        std::cerr << "ostrel-host: activate failed\n";
        return 1;
    }
    auto* controller = p.controller();
    v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (view == nullptr) {
        std::cerr << "ostrel-host: the plug-in has no editor view\n";
        return 1;
    }
    if (options.scale != 1.0) apply_scale(view, options.scale);
    const int result = show_view(view, p, options);
    tarnwick::vst3::release(view);
    return result;
}

}  // namespace tarnwick::host
