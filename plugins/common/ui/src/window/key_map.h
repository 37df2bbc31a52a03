#pragma once

// The keys the editor passes to the toolkit, as one table for both window
// systems: an X keysym or a Windows virtual-key code to Dear ImGui's key.
// Include after the window system's own headers.

#include <imgui.h>

namespace tarnwick::ui {

struct KeyMapping {
    unsigned long native;
    int imgui;
};

#ifdef _WIN32
#define TARNWICK_KEY(x11, windows, imgui) \
    { windows, imgui }
#else
#define TARNWICK_KEY(x11, windows, imgui) \
    { x11, imgui }
#endif

// Letters as capitals: the X layer folds lower case into them first.
inline constexpr KeyMapping KEY_MAP[] = {
    TARNWICK_KEY(XK_Tab, VK_TAB, ImGuiKey_Tab),
    TARNWICK_KEY(XK_Left, VK_LEFT, ImGuiKey_LeftArrow),
    TARNWICK_KEY(XK_Right, VK_RIGHT, ImGuiKey_RightArrow),
    TARNWICK_KEY(XK_Up, VK_UP, ImGuiKey_UpArrow),
    TARNWICK_KEY(XK_Down, VK_DOWN, ImGuiKey_DownArrow),
    TARNWICK_KEY(XK_Page_Up, VK_PRIOR, ImGuiKey_PageUp),
    TARNWICK_KEY(XK_Page_Down, VK_NEXT, ImGuiKey_PageDown),
    TARNWICK_KEY(XK_Home, VK_HOME, ImGuiKey_Home),
    TARNWICK_KEY(XK_End, VK_END, ImGuiKey_End),
    TARNWICK_KEY(XK_Insert, VK_INSERT, ImGuiKey_Insert),
    TARNWICK_KEY(XK_Delete, VK_DELETE, ImGuiKey_Delete),
    TARNWICK_KEY(XK_BackSpace, VK_BACK, ImGuiKey_Backspace),
    TARNWICK_KEY(XK_space, VK_SPACE, ImGuiKey_Space),
    TARNWICK_KEY(XK_Return, VK_RETURN, ImGuiKey_Enter),
    TARNWICK_KEY(XK_KP_Enter, VK_RETURN, ImGuiKey_KeyPadEnter),  // Windows: Enter's row wins
    TARNWICK_KEY(XK_Escape, VK_ESCAPE, ImGuiKey_Escape),
    TARNWICK_KEY(XK_A, 'A', ImGuiKey_A),
    TARNWICK_KEY(XK_C, 'C', ImGuiKey_C),
    TARNWICK_KEY(XK_V, 'V', ImGuiKey_V),
    TARNWICK_KEY(XK_X, 'X', ImGuiKey_X),
    TARNWICK_KEY(XK_Y, 'Y', ImGuiKey_Y),
    TARNWICK_KEY(XK_Z, 'Z', ImGuiKey_Z),
};

#undef TARNWICK_KEY

/// The toolkit's key for a native one, or -1 when the editor has no use for it.
inline int imgui_key(unsigned long native) {
    for (const KeyMapping& k : KEY_MAP) {
        if (k.native == native) return k.imgui;
    }
    return -1;
}

}  // namespace tarnwick::ui
