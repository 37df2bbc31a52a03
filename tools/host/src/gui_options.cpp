// ostrel-host gui: the command line, the plug-in loaded and prepared, then
// the editor run by the window system's own part (gui_command*.cpp).

#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "audio_io.h"
#include "commands.h"
#include "effect.h"
#include "gui_command.h"
#include "vst3_gui_command.h"

namespace tarnwick::host {

namespace {

/// The gui command's own options into `g`; false with `error`.
bool read_gui_options(const Options& o, GuiOptions& g, std::string& error) {
    if (o.values.count("--scale")) {
        try {
            g.scale = std::stod(o.values.at("--scale"));
        } catch (...) {
            return fail_with(error, "--scale takes a number");
        }
        if (!(g.scale > 0.0 && g.scale <= 4.0))
            return fail_with(error, "--scale takes a number from 0 to 4");
    }
    if (o.values.count("--rescale")) {
        try {
            g.rescale = std::stod(o.values.at("--rescale"));
        } catch (...) {
            return fail_with(error, "--rescale takes a number");
        }
        if (!(g.rescale > 0.0 && g.rescale <= 4.0))
            return fail_with(error, "--rescale takes a number from 0 to 4");
    }
    long frames = 0;
    if (o.values.count("--frames") && !parse_count(o.values.at("--frames"), 1, 1000000, frames))
        return fail_with(error, "--frames takes a whole number from 1");
    g.frames = static_cast<int>(frames);
    if (o.values.count("--drag")) {
        if (std::sscanf(o.values.at("--drag").c_str(), "%d,%d,%d", &g.drag_x, &g.drag_y,
                        &g.drag_dy) != 3) {
            return fail_with(error, "--drag takes X,Y,DY in points");
        }
        g.drag = true;
    }
    if (o.values.count("--right-click")) {
        if (std::sscanf(o.values.at("--right-click").c_str(), "%d,%d", &g.right_click_x,
                        &g.right_click_y) != 2) {
            return fail_with(error, "--right-click takes X,Y in points");
        }
        g.right_click = true;
    }
    g.host_menu = !o.no_host_menu;
    if (o.values.count("--screenshot")) {
        g.screenshot = o.values.at("--screenshot");
        if (g.frames == 0) g.frames = 20;
    }
    g.stopped = o.stopped;
    g.play = o.play || o.stopped || o.values.count("--play-file") > 0;
    g.report_cost = o.cost;
    if (o.values.count("--play-file")) {
        AudioFile music;
        if (!read_audio(o.values.at("--play-file"), music, error)) return false;
        g.music.assign(music.channels,
                       std::vector<float>(music.interleaved.size() / music.channels));
        for (std::size_t i = 0; i < music.interleaved.size(); ++i)
            g.music[i % music.channels][i / music.channels] = music.interleaved[i];
    }
    return true;
}

int clap_gui(const Options& o, const GuiOptions& g) {
    std::string error;
    auto lib = PluginLibrary::open(o.positional[0], error);
    if (!lib) return fail(error);
    auto p = HostedPlugin::create(*lib, "", error, true, g.host_menu);
    if (!p) return fail(error);
    if (!apply_sets(*p, o.sets, error)) return fail(error);
    if (g.play) {
        p->select_channels(2);
        if (!p->activate(48000.0, 1, 720) || !p->start_processing()) return fail("activate failed");
    }
    const int result = run_gui(*p, g);
    for (const auto& v : p->violations)
        std::cerr << "thread rule violated: " << v << "\n";
    return result;
}

}  // namespace

int gui_command(const Options& o) {
    if (o.positional.size() != 1) return usage();
    GuiOptions g;
    std::string error;
    if (!read_gui_options(o, g, error)) return fail(error);
    if (!is_vst3(o.positional[0])) return clap_gui(o, g);
    std::vector<std::pair<std::string, std::string>> values;
    if (!split_sets(o.sets, values, error)) return fail(error);
    return run_gui_vst3(o.positional[0], g, values);
}

}  // namespace tarnwick::host
