#include "tarnwick/ui/theme.h"

#include <cassert>

#include "tarnwick/ui/fonts.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"

namespace tarnwick::ui {
namespace {

ImVec4 colour(ImU32 c) {
    return ImGui::ColorConvertU32ToFloat4(c);
}

void install_style(ImGuiStyle& style) {
    ImGui::StyleColorsDark(&style);
    ImVec4* c = style.Colors;
    c[ImGuiCol_Text] = colour(TEXT);
    c[ImGuiCol_TextDisabled] = colour(TEXT_DIM);
    c[ImGuiCol_WindowBg] = colour(BG);
    c[ImGuiCol_ChildBg] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_PopupBg] = colour(SURFACE);
    c[ImGuiCol_Border] = colour(OUTLINE);
    c[ImGuiCol_BorderShadow] = ImVec4(0, 0, 0, 0);
    c[ImGuiCol_FrameBg] = colour(CONTROL);
    c[ImGuiCol_FrameBgHovered] = colour(CONTROL_HOVER);
    c[ImGuiCol_FrameBgActive] = colour(ACCENT_DEEP);
    c[ImGuiCol_Button] = colour(CONTROL);
    c[ImGuiCol_ButtonHovered] = colour(CONTROL_HOVER);
    c[ImGuiCol_ButtonActive] = colour(ACCENT_DEEP);
    c[ImGuiCol_Header] = colour(SELECTION_FILL);
    c[ImGuiCol_HeaderHovered] = colour(CONTROL_HOVER);
    c[ImGuiCol_HeaderActive] = colour(ACCENT_DEEP);
    c[ImGuiCol_Separator] = colour(OUTLINE);
    c[ImGuiCol_SeparatorHovered] = colour(OUTLINE_HOVER);
    c[ImGuiCol_SeparatorActive] = colour(ACCENT);
    c[ImGuiCol_TextSelectedBg] = colour(SELECTION_FILL);
    c[ImGuiCol_CheckMark] = colour(ACCENT);
    c[ImGuiCol_SliderGrab] = colour(ACCENT);
    c[ImGuiCol_SliderGrabActive] = colour(ACCENT);
    c[ImGuiCol_NavHighlight] = colour(ACCENT);
    c[ImGuiCol_TableRowBgAlt] = colour(SURFACE);
    c[ImGuiCol_ResizeGrip] = colour(TEXT);
    c[ImGuiCol_ResizeGripHovered] = colour(FOREGROUND_HOVERED);
    c[ImGuiCol_ResizeGripActive] = colour(FOREGROUND_ACTIVE);
    c[ImGuiCol_TitleBg] = colour(SURFACE);
    c[ImGuiCol_TitleBgActive] = colour(SURFACE);

    style.WindowRounding = 6.0f;
    style.PopupRounding = 6.0f;
    style.ChildRounding = 0.0f;
    style.FrameRounding = 3.0f;
    style.GrabRounding = 3.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.FrameBorderSize = 1.0f;
    style.ItemSpacing = ImVec2(10.0f, 8.0f);
    style.FramePadding = ImVec2(12.0f, 6.0f);
    style.WindowPadding = ImVec2(8.0f, 8.0f);
    style.DisplaySafeAreaPadding = ImVec2(0.0f, 0.0f);
}

}  // namespace

void attach_kit(ImGuiContext* ctx, float scale) {
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    assert(io.UserData == nullptr && "the kit is attached once per context");
    io.IniFilename = nullptr;  // nothing is read or written at run time
    io.LogFilename = nullptr;
    io.Fonts->Clear();
    auto* context = new KitContext();
    context->fonts = build_fonts(*io.Fonts, scale);
    io.Fonts->Build();
    io.UserData = context;
    io.FontDefault = context->fonts.find(Family::Proportional, 16.0f);
    io.FontGlobalScale = 1.0f / scale;
}

void install_theme(ImGuiContext* ctx) {
    ImGui::SetCurrentContext(ctx);
    install_style(ImGui::GetStyle());
}

void detach_kit(ImGuiContext* ctx) {
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    delete static_cast<KitContext*>(io.UserData);
    io.UserData = nullptr;
}

}  // namespace tarnwick::ui
