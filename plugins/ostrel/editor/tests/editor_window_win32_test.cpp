// The real editor window on Windows (run under Wine): a WGL child window in a
// parent of ours, frames from its own timer, the last frame read back with
// glReadPixels, since Wine does not composite a child GL window into its parent.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "ostrel/ui/editor_layout.h"
#include "ostrel_editor.h"
#include "param_edit_queue.h"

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

/// Handles this thread's messages (the editor's frames come from its own
/// timer among them) until `done` holds; false if it did not within the
/// deadline, generous for a loaded machine.
bool pump_until(const std::function<bool()>& done, DWORD deadline_ms = 60000) {
    const DWORD start = GetTickCount();
    MSG msg;
    while (!done()) {
        if (GetTickCount() - start > deadline_ms) return false;
        // A frame slower than the timer period keeps a WM_TIMER always
        // pending, so the condition is checked after every message.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(1);
        }
    }
    return true;
}

/// The editor's next frame, read back.
Pixels next_frame(OstrelEditor& editor) {
    Pixels p;
    editor.window()->request_capture();
    EXPECT_TRUE(pump_until([&] { return editor.window()->captured(p.width, p.height, p.rgba); }))
        << "no frame drawn";
    return p;
}

Pixels draw(float scale) {
    auto params = std::make_shared<PluginParams>();
    auto shared = std::make_shared<SharedState>();
    ParamEditQueue edits;
    OstrelEditor editor(EditorContext{params, shared, edits, [] {}});
    EXPECT_TRUE(editor.set_scale_while_closed(scale));
    HWND parent = CreateWindowW(L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1600,
                                1100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::string error;
    Pixels p;
    if (!editor.open(reinterpret_cast<std::uintptr_t>(parent), {}, error)) {
        ADD_FAILURE() << error;
        return p;
    }
    EXPECT_TRUE(params->editor_state.showing.load());
    p = next_frame(editor);
    editor.close();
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
        const ostrel::ui::ControlRect knob = ostrel::ui::editor_layout().at("Ceiling");
        int accent = 0;
        for (double y = knob.y0; y < knob.y1; y += 1.0 / scale) {
            for (double x = knob.x0; x < knob.x1; x += 1.0 / scale)
                accent += close_to(px(x, y), {0xFF, 0x01, 0x60}, 40);
        }
        EXPECT_GT(accent, 40) << "knob arc";
    }
}

/// Keys that reached the host's window.
std::vector<WPARAM> host_keys;

LRESULT CALLBACK host_procedure(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_KEYDOWN) host_keys.push_back(w);
    return DefWindowProcW(hwnd, message, w, l);
}

/// A host's window holding the editor, with the focus at the start.
class HostWithEditor {
  public:
    HostWithEditor()
        : params_(std::make_shared<PluginParams>()),
          editor_(EditorContext{params_, std::make_shared<SharedState>(), edits_, [] {}}) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = host_procedure;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"OstrelTestHost";
        RegisterClassExW(&wc);
        parent_ = CreateWindowW(L"OstrelTestHost", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                1100, 800, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        SetFocus(parent_);
        std::string error;
        opened_ = editor_.open(reinterpret_cast<std::uintptr_t>(parent_), {}, error);
        EXPECT_TRUE(opened_) << error;
        if (opened_) next_frame(editor_);
    }
    ~HostWithEditor() {
        editor_.close();
        DestroyWindow(parent_);
    }
    HWND parent() const { return parent_; }
    HWND editor() const { return GetWindow(parent_, GW_CHILD); }
    /// A press and release on a named control (the next frame takes both).
    void click(const char* control) {
        const ui::ControlRect r = ui::editor_layout().at(control);
        const LPARAM at =
            MAKELPARAM(static_cast<int>(r.centre_x()), static_cast<int>(r.centre_y()));
        PostMessageW(editor(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageW(editor(), WM_LBUTTONUP, 0, at);
    }
    /// A key where Windows would send it: the focus window.
    void type(WPARAM key) {
        host_keys.clear();
        HWND target = GetFocus();
        PostMessageW(target != nullptr ? target : parent_, WM_KEYDOWN, key, 1);
        PostMessageW(target != nullptr ? target : parent_, WM_KEYUP, key, 0xC0000001);
    }
    bool host_got(WPARAM key) const {
        return std::find(host_keys.begin(), host_keys.end(), key) != host_keys.end();
    }
    float drive() const { return (*params_)[DRIVE].unmodulated_plain(); }
    OstrelEditor& editor_object() { return editor_; }

  private:
    std::shared_ptr<PluginParams> params_;
    ParamEditQueue edits_;
    OstrelEditor editor_;
    HWND parent_ = nullptr;
    bool opened_ = false;
};

bool under_wine_without_display() {
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return wine && std::getenv("DISPLAY") == nullptr;
}

TEST(EditorWindowWin32, TheHostKeepsItsKeyboard) {
    if (under_wine_without_display()) GTEST_SKIP() << "no X display for Wine";
    HostWithEditor host;
    ASSERT_EQ(GetFocus(), host.parent());
    host.type(VK_SPACE);
    EXPECT_TRUE(pump_until([&] { return host.host_got(VK_SPACE); })) << "the host's own key";
    host.click("Drive");  // a knob, which then takes its arrow keys
    EXPECT_TRUE(pump_until([&] { return GetFocus() == host.editor(); })) << "the knob takes keys";
    host.type(VK_SPACE);
    EXPECT_TRUE(pump_until([&] { return host.host_got(VK_SPACE); }))
        << "a key the knob does not use";
    const float before = host.drive();
    host.type(VK_UP);
    EXPECT_TRUE(pump_until([&] { return host.drive() > before; })) << "the knob's own key";
    EXPECT_FALSE(host.host_got(VK_UP)) << "the knob's own key reached the host";
    host.click("scope");  // the knob lets go of the keyboard
    EXPECT_TRUE(pump_until([&] { return GetFocus() == host.parent(); }));
    host.type(VK_SPACE);
    EXPECT_TRUE(pump_until([&] { return host.host_got(VK_SPACE); }));
}

TEST(EditorWindowWin32, TheHostsQueueRunsEmptyBetweenFrames) {
    if (under_wine_without_display()) GTEST_SKIP() << "no X display for Wine";
    HostWithEditor host;
    // A host loop that does its own work when its queue is empty.
    int empty = 0, tries = 0;
    const DWORD start = GetTickCount();
    MSG msg;
    while (GetTickCount() - start < 2000) {
        ++tries;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            ++empty;
            Sleep(1);
        }
    }
    EXPECT_GT(empty, tries / 10) << empty << " of " << tries << " tries found the queue empty";
    next_frame(host.editor_object());  // frames still come
}

TEST(EditorWindowWin32, WhatItKeepsIsTheFrameItWouldDrawAfresh) {
    // Here the editor keeps its last frame in a frame store and draws only
    // what changed into it: after every change it must show what a whole
    // frame would.
    if (under_wine_without_display()) GTEST_SKIP() << "no X display for Wine";
    auto params = std::make_shared<PluginParams>();
    auto shared = std::make_shared<SharedState>();
    ParamEditQueue edits;
    OstrelEditor editor(EditorContext{params, shared, edits, [] {}});
    HWND parent = CreateWindowW(L"STATIC", L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1100,
                                800, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    std::string error;
    ASSERT_TRUE(editor.open(reinterpret_cast<std::uintptr_t>(parent), {}, error)) << error;
    // Meter records as the audio thread sends them while playing.
    int record = 0;
    const auto play = [&](int records, float level) {
        for (int r = 0; r < records; ++r, ++record) {
            MeterSnapshot s;
            for (std::size_t k = 0; k < DISPLAY_COLUMNS; ++k) {
                const float t = static_cast<float>(k + 7 * static_cast<std::size_t>(record));
                s.sub_wave[k] = level * 0.6f * std::sin(t * 0.05f);
                s.wave_max[k] = s.sub_wave[k] + level * (0.3f + 0.1f * std::sin(t * 0.9f));
                s.wave_min[k] = s.sub_wave[k] - level * (0.3f + 0.1f * std::cos(t * 0.7f));
                s.room_wave[k] = 0.3f;
            }
            s.in_peak_db = level > 0.0f ? -6.0f + static_cast<float>(record % 5) : -120.0f;
            s.out_peak_db = s.in_peak_db - 1.0f;
            s.sample_rate = 48000.0f;
            shared->audio_stopped.store(false);
            shared->meters.publish(s);
            shared->blocks_processed.fetch_add(1);
            next_frame(editor);  // each record drawn over the last
        }
    };
    const auto picture = [&](bool afresh) {
        if (afresh) editor.window()->redraw_whole();
        return next_frame(editor);
    };
    const auto same_as_afresh = [&](const char* after) {
        const Pixels kept = picture(false);
        const Pixels fresh = picture(true);
        EXPECT_EQ(kept.width, fresh.width) << after;
        EXPECT_TRUE(kept.rgba == fresh.rgba) << "after " << after;
    };
    play(30, 0.9f);
    same_as_afresh("playing");
    play(20, 0.0f);
    same_as_afresh("stopped");
    (*params)[CEILING].set_normalized(0.6);  // the host moves a knob
    play(10, 0.9f);
    same_as_afresh("a knob moved");
    InvalidateRect(editor.window() != nullptr
                       ? reinterpret_cast<HWND>(editor.window()->native_handle())
                       : nullptr,
                   nullptr, FALSE);  // covered and uncovered
    play(10, 0.9f);
    same_as_afresh("covered and uncovered");
    params->editor_state.set_size({920, 610});  // as the host's resize sets it
    editor.resize({920, 610});
    play(10, 0.9f);
    same_as_afresh("resized");
    const Pixels kept = picture(false);
    editor.close();
    ASSERT_TRUE(editor.open(reinterpret_cast<std::uintptr_t>(parent), {}, error)) << error;
    EXPECT_TRUE(kept.rgba == picture(false).rgba) << "a fresh editor";
    editor.close();
    DestroyWindow(parent);
}

}  // namespace
}  // namespace ostrel
