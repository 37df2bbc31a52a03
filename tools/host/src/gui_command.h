#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "clap_loader.h"

namespace tarnwick::host {

struct GuiOptions {
    double scale = 1.0;
    double rescale = 0.0;      ///< a scale factor sent while the editor is open (0: none)
    std::string screenshot;    ///< PNG written after the last frame
    int frames = 0;            ///< 0: run until the window is closed
    bool play = false;         ///< process audio while the editor runs
    bool stopped = false;      ///< ...silence, as a host does with its transport stopped
    bool report_cost = false;  ///< print the frames drawn and the CPU used
    /// Stereo music to play (looped) instead of the generated tone and bursts.
    std::vector<std::vector<float>> music;
    /// A pointer drag in the editor after its first frames: press at (x, y)
    /// in logical points, move by dy in 10-point steps, release.
    bool drag = false;
    int drag_x = 0, drag_y = 0, drag_dy = 0;
    /// A right-click in the editor after its first frames, at (x, y) points.
    bool right_click = false;
    int right_click_x = 0, right_click_y = 0;
    /// The host offers its context menu (CLAP clap.context-menu, VST3
    /// IComponentHandler3).
    bool host_menu = true;
};

/// The frames at which the --rescale and the --drag happen.
inline constexpr int RESCALE_AT_FRAME = 3;
inline constexpr int DRAG_AT_FRAME = 5;
inline constexpr int RIGHT_CLICK_AT_FRAME = 7;

class WindowHost;

/// What a format's runner hands the editor's run.
struct EditorRun {
    /// A block of audio through the plug-in (while playing).
    std::function<void(std::vector<std::vector<float>>&, std::vector<std::vector<float>>&,
                       std::uint32_t)>
        process;
    /// One turn of the host's timers and watches for the editor.
    std::function<void()> tick;
    /// After the --drag: hand the edits to the plug-in's host side.
    std::function<void()> after_drag;
    /// The --rescale: the factor to the open editor, and what became of it.
    std::function<void(double factor)> rescale;
    /// What the plug-in said of how its editor draws (its renderer), or
    /// empty where its format gives it no way to say it.
    std::string renderer;
};

/// The editor's run after its first frame, the same for every format and
/// window system: a tick every `period`, a block of audio before each while
/// playing, the --rescale, the --drag and the cost report; until the frames
/// are done or the window is closed.
void run_editor(WindowHost& host, const GuiOptions& options, std::chrono::milliseconds period,
                const EditorRun& run);

/// Opens a CLAP plug-in's editor in a window of ours and runs it.
int run_gui(HostedPlugin& plugin, const GuiOptions& options);

}  // namespace tarnwick::host
