#include "win32_host.h"

namespace tarnwick::host {
namespace {

constexpr DWORD STYLE = WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME;
constexpr const wchar_t* CLASS_NAME = L"OstrelHost";

LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

}  // namespace

HWND open_host_window(LONG width, LONG height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = host_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = CLASS_NAME;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);  // fails harmlessly when already registered
    HWND window = CreateWindowW(CLASS_NAME, L"ostrel-host", STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                                100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    fit_window(window, width, height);
    ShowWindow(window, SW_SHOW);
    return window;
}

void fit_window(HWND window, LONG width, LONG height) {
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, STYLE, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

bool pump(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG msg;
    do {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < milliseconds);
    return true;
}

}  // namespace tarnwick::host
