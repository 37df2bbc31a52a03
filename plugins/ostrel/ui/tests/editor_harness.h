#pragma once

// Runs the editor headless: a Dear ImGui context with the real fonts and
// theme, synthetic input, no window and no GL.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "ostrel/ui/draw_editor.h"
#include "ostrel/ui/editor_facts.h"
#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/headless_context.h"
#include "tarnwick/ui/kit_context.h"

namespace ostrel::ui::test {

struct Edit {
    std::string what;  // "begin", "set", "end"
    std::size_t index;
    float value;
    bool operator==(const Edit&) const = default;
};

class RecordingSink : public ParamEditSink {
  public:
    std::vector<Edit> edits;
    void begin_gesture(std::size_t i) override { edits.push_back({"begin", i, 0.0f}); }
    void set_value(std::size_t i, float v) override { edits.push_back({"set", i, v}); }
    void end_gesture(std::size_t i) override { edits.push_back({"end", i, 0.0f}); }
};

class EditorHarness {
  public:
    explicit EditorHarness(tarnwick::ui::WindowSize size = EDITOR_SIZE)
        : context_(ImVec2(static_cast<float>(size.width), static_cast<float>(size.height))),
          glue_(window_) {
        frame();  // lay out once so item positions are known
        sink.edits.clear();
    }

    /// One frame with the current input; applies the gesture rule like the glue.
    void frame() {
        ImGuiIO& io = context_.io();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = button;
        io.KeyShift = shift;
        io.KeyCtrl = ctrl;
        io.MouseWheel = wheel;
        wheel = 0.0f;
        for (int k = 0; k < ImGuiKey_COUNT; ++k)
            io.KeysDown[k] = false;
        for (int k : keys)
            io.KeysDown[k] = true;
        ImGui::NewFrame();
        const ControlValues before = values;
        glue_.show_resizable_area([&] { draw_editor(values, state); });
        ImGui::Render();
        apply_gesture_rule(before, values, state.pointer_down, state.gesture_open, sink);
        keys.clear();
    }

    ImVec2 centre_of(const std::string& name) const {
        return tarnwick::ui::kit().item_rects.at(name).GetCenter();
    }
    void move_to(ImVec2 p) {
        mouse = p;
        frame();
    }
    void click(ImVec2 p) {
        move_to(p);
        button = true;
        frame();
        button = false;
        frame();
    }
    /// True when the last frame drew a vertex of `colour` inside `area`.
    static bool drew_colour(ImU32 colour, const ImRect& area) {
        const ImDrawData* data = ImGui::GetDrawData();
        for (int l = 0; l < data->CmdListsCount; ++l) {
            for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) {
                if (v.col == colour && area.Contains(v.pos)) return true;
            }
        }
        return false;
    }
    void press_key(int key) {
        keys.push_back(key);
        frame();
    }
    /// Wheel notches at the pointer (positive: away from the user).
    void turn_wheel(float notches) {
        wheel = notches;
        frame();
    }

    tarnwick::ui::HeadlessContext context_;
    ControlValues values;
    EditorState state;
    RecordingSink sink;
    ImVec2 mouse{-1000.0f, -1000.0f};
    bool button = false;
    bool shift = false;
    bool ctrl = false;
    float wheel = 0.0f;
    std::vector<int> keys;
    tarnwick::ui::EditorWindowState window_{EDITOR_SIZE, EDITOR_MIN_SIZE};
    tarnwick::ui::EditorGlue glue_;
};

}  // namespace ostrel::ui::test
