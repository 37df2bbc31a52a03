#pragma once

#include <string>
#include <vector>

#include "clap_loader.h"

namespace tarnwick::host {

struct GuiOptions {
    double scale = 1.0;
    std::string screenshot;  ///< PNG written after the last frame
    int frames = 0;          ///< 0: run until the window is closed
    bool play = false;       ///< process audio while the editor runs
    /// Stereo music to play (looped) instead of the generated tone and bursts.
    std::vector<std::vector<float>> music;
};

/// Opens the plug-in's editor in a window of ours and runs it.
int run_gui(HostedPlugin& plugin, const GuiOptions& options);

}  // namespace tarnwick::host
