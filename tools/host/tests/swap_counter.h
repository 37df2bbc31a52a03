#pragma once

// The frames the plug-in's editor presented in this process so far (its
// calls to glXSwapBuffers), whether or not any of them could be seen.

#include <cstdint>

namespace ostrel::e2e {

std::uint64_t presented_frames();

}  // namespace ostrel::e2e
