// The real editor window on Windows (run under Wine): a WGL child window in a
// parent of ours, frames from its own timer, the last frame read back with
// glReadPixels, since Wine does not composite a child GL window into its parent.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdlib>

#include "ostrel_editor.h"

namespace ostrel {
namespace {

struct Pixels {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::array<int, 3> at(double x, double y) const {
        const std::size_t i =
            (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
};

bool close_to(std::array<int, 3> got, std::array<int, 3> want, int tolerance) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) return false;
    }
    return true;
}

void pump_for(DWORD milliseconds) {
    const DWORD start = GetTickCount();
    MSG msg;
    // A frame slower than the timer period keeps a WM_TIMER always pending, so
    // the clock is checked after every message.
    while (GetTickCount() - start < milliseconds) {
        while (GetTickCount() - start < milliseconds &&
               PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(2);
    }
}

Pixels draw(float scale) {
    auto params = std::make_shared<PluginParams>();
    auto shared = std::make_shared<SharedState>();
    OstrelEditor editor(params, shared, [] {});
    EXPECT_TRUE(editor.glue().set_scale_factor(scale));
    HWND parent = CreateWindowW(L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600,
                                1100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::string error;
    Pixels p;
    if (!editor.show_window(
            reinterpret_cast<std::uintptr_t>(parent),
            [](tarnwick::ui::WindowSize) { return false; }, {}, error)) {
        ADD_FAILURE() << error;
        return p;
    }
    EXPECT_TRUE(params->editor_state.showing.load());
    pump_for(300);  // frames from the window's own 15 ms timer
    editor.window()->request_capture();
    pump_for(100);
    EXPECT_TRUE(editor.window()->captured(p.width, p.height, p.rgba));
    editor.close_window();
    EXPECT_FALSE(params->editor_state.showing.load());
    DestroyWindow(parent);
    return p;
}

TEST(EditorWindowWin32, TheRealEditorDraws) {
    // Under Wine windows need an X display; on Windows there is always a desktop.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine && std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display for Wine";
    for (float scale : {1.0f, 1.5f}) {
        const Pixels img = draw(scale);
        ASSERT_EQ(img.width, static_cast<std::uint32_t>(980 * scale)) << scale;
        ASSERT_EQ(img.height, static_cast<std::uint32_t>(640 * scale)) << scale;
        const auto px = [&](double x, double y) { return img.at(x * scale, y * scale); };
        EXPECT_TRUE(close_to(px(500, 0.5), {0x14, 0x15, 0x18}, 3)) << "background top";
        EXPECT_TRUE(close_to(px(300, 639.5), {0x0E, 0x0F, 0x11}, 3)) << "background bottom";
        EXPECT_TRUE(close_to(px(2, 15), {0xFF, 0x01, 0x60}, 4)) << "accent bar";
        EXPECT_TRUE(close_to(px(0.3, 100), {0x2C, 0x2F, 0x35}, 14)) << "panel outline";
        int accent = 0;
        for (double y = 430; y < 510; y += 1.0 / scale) {
            for (double x = 250; x < 350; x += 1.0 / scale)
                accent += close_to(px(x, y), {0xFF, 0x01, 0x60}, 40);
        }
        EXPECT_GT(accent, 40) << "knob arc";
    }
}

}  // namespace
}  // namespace ostrel
