#pragma once

// ostrel-host gui for a VST3 bundle (an X11 or a Win32 window of ours).

#include <string>
#include <utility>
#include <vector>

#include "gui_command.h"

namespace tarnwick::host {

/// Opens the bundle's editor view in a window of ours and runs it; `values`
/// are NAME=TEXT settings applied through the plug-in's text entry first.
int run_gui_vst3(const std::string& bundle, const GuiOptions& options,
                 const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace tarnwick::host
