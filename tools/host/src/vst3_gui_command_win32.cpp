// ostrel-host gui for a VST3 bundle on Windows: the plug-in's view attached
// to a top-level window of ours as an "HWND", with a plug-in frame that grants
// resizes; the view's child window runs its own frame timer on this thread.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <iostream>

#include "tarnwick/vst3/com.h"
#include "vst3_gui_command.h"
#include "vst3_loader.h"

namespace tarnwick::host {
namespace {

constexpr DWORD STYLE = WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME;

LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_CLOSE) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, w, l);
}

void fit_window(HWND window, LONG width, LONG height) {
    RECT r{0, 0, width, height};
    AdjustWindowRect(&r, STYLE, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
}

/// The host's IPlugFrame: a requested size resizes our window, then the view.
struct Frame {
    struct Table : v3_funknown {
        v3_plugin_frame frame;
    };
    const Table* table;
    HWND window;
};

const Frame::Table FRAME_TABLE = [] {
    Frame::Table t{};
    t.query_interface = [](void* self, const v3_tuid iid, void** obj) -> v3_result {
        if (tarnwick::vst3::same_iid(iid, v3_funknown_iid) ||
            tarnwick::vst3::same_iid(iid, v3_plugin_frame_iid)) {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    };
    t.ref = [](void*) -> std::uint32_t { return 1; };
    t.unref = [](void*) -> std::uint32_t { return 1; };
    t.frame.resize_view = [](void* self, v3_plugin_view** view, v3_view_rect* rect) -> v3_result {
        if (view == nullptr || rect == nullptr) return V3_INVALID_ARG;
        fit_window(static_cast<Frame*>(self)->window, rect->right - rect->left,
                   rect->bottom - rect->top);
        v3_cpp_obj(view)->on_size(view, rect);
        return V3_OK;
    };
    return t;
}();

/// Handles this thread's messages for `milliseconds`.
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

}  // namespace

int run_gui_vst3(const std::string& bundle, const GuiOptions& options,
                 const std::vector<std::pair<std::string, std::string>>& values) {
    std::string error;
    LoadedVst3 loaded = load_vst3(bundle, error);
    if (!loaded.plugin) {
        std::cerr << "ostrel-host: " << error << "\n";
        return 1;
    }
    HostedVst3& p = *loaded.plugin;
    for (const auto& [name, text] : values) {
        const auto id = p.find_param(name);
        const auto value = id ? p.text_value(*id, text) : std::nullopt;
        if (!value) {
            std::cerr << "ostrel-host: the plug-in refused " << name << "=" << text << "\n";
            return 1;
        }
        p.queue(*id, *value);
    }
    auto* controller = p.controller();
    v3_plugin_view** view = v3_cpp_obj(controller)->create_view(controller, "editor");
    if (view == nullptr) {
        std::cerr << "ostrel-host: the plug-in has no editor view\n";
        return 1;
    }
    v3_view_rect size{};
    v3_cpp_obj(view)->get_size(view, &size);
    WNDCLASSW wc{};
    wc.lpfnWndProc = host_procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OstrelVst3Host";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);
    HWND parent = CreateWindowW(L"OstrelVst3Host", L"ostrel-host", STYLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
    fit_window(parent, size.right - size.left, size.bottom - size.top);
    ShowWindow(parent, SW_SHOW);
    Frame frame{&FRAME_TABLE, parent};
    v3_cpp_obj(view)->set_frame(view, reinterpret_cast<v3_plugin_frame**>(&frame));
    int result = 0;
    if (v3_cpp_obj(view)->attached(view, parent, V3_VIEW_PLATFORM_TYPE_HWND) == V3_OK) {
        std::printf("editor opened\n");
        bool open = pump(15 * DRAG_AT_FRAME);
        if (open && options.drag) {
            HWND editor = GetWindow(parent, GW_CHILD);
            const auto at = [&](int dy) {
                return MAKELPARAM(static_cast<int>(options.drag_x * options.scale),
                                  static_cast<int>((options.drag_y + dy) * options.scale));
            };
            PostMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, at(0));
            pump(40);
            const int step = options.drag_dy < 0 ? -10 : 10;
            for (int moved = step; std::abs(moved) <= std::abs(options.drag_dy); moved += step) {
                PostMessageW(editor, WM_MOUSEMOVE, MK_LBUTTON, at(moved));
                pump(40);
            }
            PostMessageW(editor, WM_LBUTTONUP, 0, at(options.drag_dy));
            pump(40);
        }
        const int frames = options.frames > 0 ? options.frames : 1 << 30;
        for (int i = DRAG_AT_FRAME; open && i < frames; ++i)
            open = pump(15);
        for (const Vst3Edit& e : p.edits) {
            std::printf("edit: %s %u %g\n",
                        e.kind == Vst3Edit::Kind::Begin     ? "begin"
                        : e.kind == Vst3Edit::Kind::Perform ? "perform"
                                                            : "end",
                        e.id, e.value);
        }
        v3_cpp_obj(view)->removed(view);
    } else {
        std::cerr << "ostrel-host: the plug-in could not open its editor\n";
        result = 1;
    }
    v3_cpp_obj(view)->set_frame(view, nullptr);
    tarnwick::vst3::release(view);
    DestroyWindow(parent);
    return result;
}

}  // namespace tarnwick::host
