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
    /// A pointer drag in the editor after its first frames: press at (x, y)
    /// in logical points, move by dy in 10-point steps, release.
    bool drag = false;
    int drag_x = 0, drag_y = 0, drag_dy = 0;
};

/// The frame at which the --drag happens.
inline constexpr int DRAG_AT_FRAME = 5;

/// Opens the plug-in's editor in a window of ours and runs it.
int run_gui(HostedPlugin& plugin, const GuiOptions& options);

}  // namespace tarnwick::host
