// The status panel's plain-language readings and the scope.

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "ostrel/ui/draw_editor.h"
#include "ostrel/ui/editor_facts.h"
#include "ostrel/ui/texts.h"
#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/ui/fonts.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/palette.h"
#include "tarnwick/ui/shapes.h"
#include "tarnwick/ui/text_format.h"
#include "tarnwick/ui/widgets.h"

namespace ostrel::ui {
namespace {

using tarnwick::ui::format_fixed;
using tarnwick::ui::rgb;

constexpr ImU32 OFF_TEXT = rgb(0x464A52);
constexpr ImU32 SUB_COLOUR = rgb(SUB_RGB);
constexpr ImU32 INPUT_COLOUR = rgb(0xB8C0CC);
constexpr ImU32 ZERO_LINE = rgb(0x202328);
/// ACCENT at 60 % and the input colour at 55 % opacity.
constexpr ImU32 CEILING_LINE = IM_COL32(0xFF, 0x01, 0x60, 153);
constexpr ImU32 OUTPUT_COLUMN = IM_COL32(0xB8, 0xC0, 0xCC, 140);
constexpr float STATUS_WIDTH = 250.0f;
constexpr float PLOT_LIMIT = 1.08f;
/// A sub peak within 1 dB of silence's reading shows as no sub.
constexpr float SUB_SHOWN_ABOVE_DB = SILENT_PEAK_DB + 1.0f;

/// The scope's well with its title and, at the right, the time it spans.
void scope_well(ImDrawList* p, ImVec2 min, ImVec2 max, const std::string& span) {
    using namespace tarnwick::ui;
    opaque_rounded_rect(p, min, max, WELL, 2.0f);
    ImFont* small = font(Family::Proportional, 11.0f);
    p->AddText(small, 11.0f, ImVec2(min.x + 10.0f, min.y + 8.0f), TEXT_DIM, texts::SCOPE_TITLE);
    const float span_width = small->CalcTextSizeA(11.0f, 1e9f, 0.0f, span.c_str()).x;
    p->AddText(small, 11.0f, ImVec2(max.x - 12.0f - span_width, min.y + 8.0f), TEXT_DIM,
               span.c_str());
}

}  // namespace

StatusTexts status_texts(const ControlValues& values, const MeterSnapshot& s) {
    StatusTexts t;
    t.low_end_known = std::isfinite(s.low_end_change_db);
    if (t.low_end_known) {
        t.low_end = format_fixed(s.low_end_change_db, 0) + " dB";
        t.comparison = "plain clip: " + format_fixed(s.plain_low_end_change_db, 0) + " dB";
    } else {
        t.low_end = texts::EM_DASH;
        t.comparison = "no sub playing";
    }

    if (s.top_clip_db >= 40.0f) {
        t.top_clipped = "no room left";
    } else if (s.top_clip_db > 0.0f) {
        t.top_clipped = format_fixed(s.top_clip_db, 1) + " dB";
    } else {
        t.top_clipped = "not clipping";
    }

    if (s.sub_peak_db > SUB_SHOWN_ABOVE_DB) {
        const float room = std::max(values[CEILING] - s.sub_peak_db, 0.0f);
        t.sub_and_room =
            format_fixed(s.sub_peak_db, 1) + " dBFS" + texts::DOT + format_fixed(room, 1) + " dB";
    } else {
        t.sub_and_room = texts::EM_DASH;
    }
    t.warning = s.sub_peak_db > values[CEILING] - 1.0f;

    t.in_level = tarnwick::ui::level_text(s.in_peak_db);
    t.out_level = tarnwick::ui::level_text(s.out_peak_db);

    const std::string safety =
        s.safety_clip_db > 0.0f ? format_fixed(s.safety_clip_db, 2) + " dB" : "idle";
    const float latency_ms =
        static_cast<float>(s.latency_samples) / std::max(s.sample_rate, 1.0f) * 1000.0f;
    t.footer = "safety clip " + safety + texts::DOT + format_fixed(latency_ms, 1) + " ms latency";
    return t;
}

std::string scope_span_text(const MeterSnapshot& s) {
    return format_fixed(
               static_cast<float>(HISTORY_LENGTH) / std::max(s.sample_rate, 1.0f) * 1000.0f, 0) +
           " ms";
}

std::string ceiling_label(float ceiling_db) {
    return "CEILING " + format_fixed(ceiling_db, 1) + PARAMS[CEILING].unit;
}

float status_panel(const ControlValues& values, const MeterSnapshot& snapshot, float height) {
    using namespace tarnwick::ui;
    const StatusTexts t = status_texts(values, snapshot);
    const float top = ImGui::GetCursorScreenPos().y;
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + STATUS_WIDTH);
    caption("LOW END CHANGED BY");
    text(t.low_end, 44.0f, t.low_end_known ? TEXT : OFF_TEXT, true);
    text(t.comparison, 13.0f, TEXT_DIM);
    add_space(12.0f);
    readout("TOP CLIPPED BY", t.top_clipped, ACCENT);
    readout("SUB PEAK \xC2\xB7 ROOM LEFT", t.sub_and_room, SUB_COLOUR);
    if (t.warning) {
        ImGui::PushFont(font(Family::Proportional, 12.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ACCENT);
        ImGui::TextWrapped("%s", texts::WARNING);
        ImGui::PopStyleColor();
        ImGui::PopFont();
        add_space(6.0f);
    }
    add_space(4.0f);
    level_bar("IN", snapshot.in_peak_db, INPUT_COLOUR, 150.0f);
    level_bar("OUT", snapshot.out_peak_db, ACCENT, 150.0f);
    add_space(6.0f);
    text(t.footer, 12.0f, TEXT_DIM);
    ImGui::PopTextWrapPos();
    // Exactly 250 wide, at least `height` high.
    const float used =
        std::max(ImGui::GetCursorScreenPos().y - ImGui::GetStyle().ItemSpacing.y - top, height);
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top));
    ImGui::Dummy(ImVec2(STATUS_WIDTH, used));
    ImGui::EndGroup();
    return used;
}

void scope_panel(float content_width, float height, const ControlValues& values,
                 const MeterSnapshot& s) {
    using namespace tarnwick::ui;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + content_width, min.y + height);
    ImGui::Dummy(ImVec2(content_width, height));
    tarnwick::ui::kit().item_rects["scope"] = ImRect(min, max);
    ImDrawList* p = ImGui::GetWindowDrawList();
    p->PushClipRect(min, max, true);

    scope_well(p, min, max, scope_span_text(s));

    const float left = min.x + 12.0f;
    const float right = max.x - 12.0f;
    const float top = min.y + 28.0f;
    const float bottom = max.y - 10.0f;
    const float mid = (top + bottom) / 2.0f;
    const float scale = (bottom - top) * 0.5f / PLOT_LIMIT;
    const auto y = [&](float v) {
        // A NaN (only after NaN input) sits on the zero line.
        return std::isnan(v) ? mid : mid - std::clamp(v, -PLOT_LIMIT, PLOT_LIMIT) * scale;
    };
    const auto x = [&](std::size_t k) {
        return left +
               static_cast<float>(k) * (right - left) / static_cast<float>(DISPLAY_COLUMNS - 1);
    };

    p->AddLine(ImVec2(left, mid), ImVec2(right, mid), ZERO_LINE, 1.0f);
    const float g = tarnwick::dsp::db_to_gain(values[CEILING]);
    p->AddLine(ImVec2(left, y(g)), ImVec2(right, y(g)), CEILING_LINE, 1.0f);
    p->AddLine(ImVec2(left, y(-g)), ImVec2(right, y(-g)), CEILING_LINE, 1.0f);
    ImFont* label_font = font(Family::Proportional, 10.0f);
    const std::string label = ceiling_label(values[CEILING]);
    const ImVec2 label_size = label_font->CalcTextSizeA(10.0f, 1e9f, 0.0f, label.c_str());
    p->AddText(label_font, 10.0f, ImVec2(right - 4.0f - label_size.x, y(g) - 3.0f - label_size.y),
               ACCENT, label.c_str());

    for (std::size_t k = 0; k < DISPLAY_COLUMNS; ++k) {
        const float y_max = y(s.wave_max[k]);
        const float y_min = std::max(y(s.wave_min[k]), y_max + 1.0f);
        p->AddLine(ImVec2(x(k), y_max), ImVec2(x(k), y_min), OUTPUT_COLUMN, 2.0f);
    }
    std::array<ImVec2, DISPLAY_COLUMNS> upper{}, lower{}, sub{};
    for (std::size_t k = 0; k < DISPLAY_COLUMNS; ++k) {
        upper[k] = ImVec2(x(k), y(s.sub_wave[k] + s.room_wave[k]));
        lower[k] = ImVec2(x(k), y(s.sub_wave[k] - s.room_wave[k]));
        sub[k] = ImVec2(x(k), y(s.sub_wave[k]));
    }
    p->AddPolyline(upper.data(), static_cast<int>(upper.size()), TEXT_DIM, ImDrawFlags_None, 1.0f);
    p->AddPolyline(lower.data(), static_cast<int>(lower.size()), TEXT_DIM, ImDrawFlags_None, 1.0f);
    p->AddPolyline(sub.data(), static_cast<int>(sub.size()), SUB_COLOUR, ImDrawFlags_None, 2.0f);

    p->AddRect(ImVec2(min.x + 0.5f, min.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f), OUTLINE,
               2.0f, 0, 1.0f);
    p->PopClipRect();
}

}  // namespace ostrel::ui
