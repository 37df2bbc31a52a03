#pragma once

// What the host tool's VST3 commands share: loading a bundle with a message
// when it fails, values set through the plug-in's text entry, and the
// editor's gestures printed.

#include <string>
#include <utility>
#include <vector>

#include "vst3_loader.h"

namespace tarnwick::host {

/// The bundle loaded; on failure an empty one, the reason said on stderr.
LoadedVst3 load_or_report(const std::string& bundle);

/// Queues each NAME=VALUE through the plug-in's own text entry; false (said
/// on stderr) when it refuses one.
bool queue_values(HostedVst3& p, const std::vector<std::pair<std::string, std::string>>& values);

/// One line per gesture the editor sent: "edit: begin|perform|end ID VALUE".
void print_edits(const std::vector<Vst3Edit>& edits);

}  // namespace tarnwick::host
