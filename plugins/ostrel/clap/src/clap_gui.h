#pragma once

// The editor's CLAP extensions: "clap.gui" plus the timer and fd callbacks
// that drive the window on Linux hosts.

#include <clap/ext/gui.h>
#include <clap/ext/timer-support.h>

#include "tarnwick/clap/extensions_1_2.h"

namespace ostrel {

/// The window API the editor embeds into on this platform.
#ifdef _WIN32
inline constexpr const char* GUI_API = CLAP_WINDOW_API_WIN32;
#else
inline constexpr const char* GUI_API = CLAP_WINDOW_API_X11;
#endif

extern const clap_plugin_gui_t gui_extension;
extern const clap_plugin_timer_support_t timer_extension;
extern const clap_plugin_posix_fd_support_t fd_extension;

}  // namespace ostrel
