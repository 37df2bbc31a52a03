// The editor's run inside ostrel-host gui, for every format and window system.

#include <cstdio>

#include "gui_command.h"
#include "player.h"
#include "window_host.h"

namespace tarnwick::host {

void run_editor(WindowHost& host, const GuiOptions& options, std::chrono::milliseconds period,
                const EditorRun& run) {
    Player player(run.process, options.music, options.stopped);
    const std::unique_ptr<CostMeter> cost = host.cost_meter();
    auto next = std::chrono::steady_clock::now();
    for (int frames = 1;; ++frames) {
        next += period;
        if (!host.run_until(next)) break;
        if (options.play) player.block();
        cost->tick(run.tick);
        if (options.rescale > 0.0 && frames == RESCALE_AT_FRAME) run.rescale(options.rescale);
        if (options.drag && frames == DRAG_AT_FRAME) {
            host.drag(options.scale, options.drag_x, options.drag_y, options.drag_dy, run.tick);
            run.after_drag();
        }
        if (options.right_click && frames == RIGHT_CLICK_AT_FRAME) {
            host.right_click(options.scale, options.right_click_x, options.right_click_y, run.tick);
        }
        if (options.frames > 0 && frames >= options.frames) break;
    }
    if (options.report_cost) {
        std::printf("editor renderer: %s\n",
                    run.renderer.empty() ? "not said (a VST3 plug-in has no log to say it in)"
                                         : run.renderer.c_str());
        cost->report(!options.play     ? "(nothing processed)"
                     : options.stopped ? "(silence processed, as a stopped transport)"
                                       : "(playing)");
    }
}

}  // namespace tarnwick::host
