#pragma once

// A toolkit context with the family's fonts and theme but no window and no
// GPU: for tests, benchmarks and tools that run the editor's drawing code.

#include <imgui.h>

#include "tarnwick/ui/theme.h"

namespace tarnwick::ui {

class HeadlessContext {
  public:
    explicit HeadlessContext(ImVec2 display_size = ImVec2(980.0f, 640.0f)) {
        ctx_ = ImGui::CreateContext();
        install_theme(ctx_, 1.0f);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = display_size;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() {
        uninstall_theme(ctx_);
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
