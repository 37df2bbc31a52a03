#pragma once

// `ostrel-host info` for a VST3 bundle: what a VST3 host sees of it.

#include <string>

namespace tarnwick::host {

int info_vst3(const std::string& bundle);

}  // namespace tarnwick::host
