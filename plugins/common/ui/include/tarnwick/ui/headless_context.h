#pragma once

// A toolkit context with the family's fonts and theme but no window and no
// GPU: for tests, benchmarks and tools that run the editor's drawing code.

#include <imgui.h>

#include "tarnwick/ui/theme.h"

namespace tarnwick::ui {

class HeadlessContext {
  public:
    explicit HeadlessContext(ImVec2 display_size) {
        ctx_ = ImGui::CreateContext();
        attach_kit(ctx_, 1.0f);
        install_theme(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        // Stands in for a window layer: keys arrive as ImGui's own indices.
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = key;
        io.DisplaySize = display_size;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() {
        detach_kit(ctx_);
        ImGui::DestroyContext(ctx_);
    }
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    /// Makes this context current and returns its input and output record.
    ImGuiIO& io() {
        ImGui::SetCurrentContext(ctx_);
        return ImGui::GetIO();
    }

  private:
    ImGuiContext* ctx_ = nullptr;
};

}  // namespace tarnwick::ui
