// The editor's CPU cost: one frame of draw_editor plus the toolkit's frame at
// 980 x 640 (no GPU), and building the font atlas when a window opens.

#include <benchmark/benchmark.h>

#include <cmath>

#include "ostrel/ui/draw_editor.h"
#include "ostrel/ui/editor_facts.h"
#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/headless_context.h"

namespace {

void editor_frame(benchmark::State& state) {
    tarnwick::ui::HeadlessContext context{
        ImVec2(ostrel::ui::EDITOR_SIZE.width, ostrel::ui::EDITOR_SIZE.height)};
    tarnwick::ui::EditorWindowState window{ostrel::ui::EDITOR_SIZE, ostrel::ui::EDITOR_MIN_SIZE};
    tarnwick::ui::EditorGlue glue(window);
    ostrel::ui::ControlValues values;
    ostrel::ui::EditorState editor;
    // A busy record: every column and line has something to draw.
    for (std::size_t k = 0; k < ostrel::DISPLAY_COLUMNS; ++k) {
        const float s = std::sin(static_cast<float>(k) * 0.1f);
        editor.snapshot.wave_min[k] = s - 0.3f;
        editor.snapshot.wave_max[k] = s + 0.3f;
        editor.snapshot.sub_wave[k] = 0.6f * s;
        editor.snapshot.room_wave[k] = 0.3f;
    }
    editor.snapshot.low_end_change_db = -40.0f;
    editor.snapshot.plain_low_end_change_db = -20.0f;
    ImGuiIO& io = context.io();
    for (auto _ : state) {
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = ImVec2(500, 470);
        ImGui::NewFrame();
        glue.show_resizable_area([&] { ostrel::ui::draw_editor(values, editor); });
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
    }
}

void font_atlas(benchmark::State& state) {
    for (auto _ : state) {
        tarnwick::ui::HeadlessContext context{
            ImVec2(ostrel::ui::EDITOR_SIZE.width, ostrel::ui::EDITOR_SIZE.height)};
        benchmark::DoNotOptimize(context.io().Fonts->TexID);
    }
}

}  // namespace

BENCHMARK(editor_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(font_atlas)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
