/*
 * Finds where the controls lie by running the real drawing code in a temporary headless context.
 * Each widget records its rectangle under a name while it is drawn, and the recorded rectangles
 * are copied out before that context ends. The caller's ImGui context is put back afterwards.
 */
#include "ostrel/ui/editor_layout.h"

#include "ostrel/ui/draw_editor.h"
#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/headless_context.h"
#include "tarnwick/ui/kit_context.h"

namespace ostrel::ui {

std::map<std::string, ControlRect> editor_layout(tarnwick::ui::WindowSize size) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    std::map<std::string, ControlRect> layout;
    {
        // The inner scope ends the headless context before the previous one is made current again.
        tarnwick::ui::HeadlessContext context(
            ImVec2(static_cast<float>(size.width), static_cast<float>(size.height)));
        tarnwick::ui::EditorWindowState window(size, EDITOR_MIN_SIZE);
        tarnwick::ui::EditorGlue glue(window);
        ControlValues values;
        EditorState state;
        ImGuiIO& io = context.io();
        io.DeltaTime = 1.0f / 60.0f;
        // Far outside the window, so no control is hovered and the default hint sets the help
        // line's height.
        io.MousePos = ImVec2(-1000.0f, -1000.0f);
        // The second frame lays out with what the first measured (the
        // height below the displays).
        for (int frame = 0; frame < 2; ++frame) {
            ImGui::NewFrame();
            glue.show_resizable_area([&] { draw_editor(values, state); });
            ImGui::Render();
        }
        for (const auto& [name, r] : tarnwick::ui::kit().item_rects)
            layout[name] = {r.Min.x, r.Min.y, r.Max.x, r.Max.y};
    }
    ImGui::SetCurrentContext(previous);
    return layout;
}

}  // namespace ostrel::ui
