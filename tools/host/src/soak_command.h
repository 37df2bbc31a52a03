#pragma once

#include "clap_loader.h"

namespace tarnwick::host {

/// ostrel-host soak: `seconds` of real-time processing with random automation
/// on an audio thread while the editor runs and the main thread saves and
/// loads state back to back; reports memory, non-finite output and late or
/// failed blocks. 0 when nothing went wrong.
int run_soak(HostedPlugin& plugin, int seconds);

}  // namespace tarnwick::host
