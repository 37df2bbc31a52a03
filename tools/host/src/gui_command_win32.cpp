// ostrel-host gui on Windows: the plug-in's editor in a top-level window of
// ours; the editor's child window runs its own frame timer on this thread.

#include <windows.h>

#include <chrono>
#include <iostream>

#include "gui_command.h"

namespace tarnwick::host {
namespace {

LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

}  // namespace

int run_gui(HostedPlugin& p, const GuiOptions& options) {
    const auto* gui = p.extension<clap_plugin_gui_t>(CLAP_EXT_GUI);
    if (gui == nullptr || !gui->is_api_supported(p.plugin(), CLAP_WINDOW_API_WIN32, false)) {
        std::cerr << "ostrel-host: the plug-in has no editor for win32 windows\n";
        return 1;
    }
    if (!options.screenshot.empty()) {
        std::cerr << "ostrel-host: --screenshot is available on Linux only\n";
        return 1;
    }
    if (!gui->create(p.plugin(), CLAP_WINDOW_API_WIN32, false)) {
        std::cerr << "ostrel-host: the plug-in refused to create its editor\n";
        return 1;
    }
    if (options.scale != 1.0) gui->set_scale(p.plugin(), options.scale);
    std::uint32_t width = 0, height = 0;
    if (!gui->get_size(p.plugin(), &width, &height) || width == 0 || height == 0) {
        std::cerr << "ostrel-host: the plug-in reported no editor size\n";
        return 1;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = host_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelHost";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    RECT frame{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME, FALSE);
    HWND parent = CreateWindowW(L"OstrelHost", L"ostrel-host", WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME,
                                CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                                frame.bottom - frame.top, nullptr, nullptr, wc.hInstance, nullptr);
    p.on_request_resize = [&](std::uint32_t w, std::uint32_t h) {
        RECT r{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
        AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME, FALSE);
        SetWindowPos(parent, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        return true;
    };
    ShowWindow(parent, SW_SHOW);
    clap_window_t window{};
    window.api = CLAP_WINDOW_API_WIN32;
    window.win32 = parent;
    if (!gui->set_parent(p.plugin(), &window)) {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        gui->destroy(p.plugin());
        DestroyWindow(parent);
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    MSG msg;
    bool open = true;
    while (open) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) open = false;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (options.frames > 0 && std::chrono::steady_clock::now() - start >
                                      std::chrono::milliseconds(15 * options.frames)) {
            open = false;
        }
        Sleep(5);
    }
    gui->destroy(p.plugin());
    DestroyWindow(parent);
    return 0;
}

}  // namespace tarnwick::host
