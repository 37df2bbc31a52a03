#pragma once

// What the host tool's Windows editor commands share: our top-level window
// for an editor to embed into, and this thread's message loop.

#include <windows.h>

namespace tarnwick::host {

/// A shown top-level window whose client area is `width` x `height`;
/// closing it ends pump().
HWND open_host_window(LONG width, LONG height);

/// Gives the window a client area of `width` x `height`.
void fit_window(HWND window, LONG width, LONG height);

/// Handles this thread's messages for `milliseconds`; false once the window
/// was closed.
bool pump(DWORD milliseconds);

}  // namespace tarnwick::host
