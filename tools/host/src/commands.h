#pragma once

// The host tool's commands, a file each; main() picks one by its name.

#include "command_line.h"

namespace tarnwick::host {

int info_command(const Options& o);
int render_command(const Options& o);
int bench_command(const Options& o);
int gui_command(const Options& o);
int soak_command(const Options& o);
int validate_command(const Options& o);
int peaks_command(const Options& o);

}  // namespace tarnwick::host
