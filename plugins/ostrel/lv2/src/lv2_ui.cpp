// The LV2 UI: Ostrel's editor in the host's X11 parent window, on the DSP
// instance the host hands over (instance access), drawn at the host's scale
// factor (ui:scaleFactor, at instantiation or later through the options
// interface). Edits go to the host as port writes (with touch where
// offered), the host's port changes come back as port events, and the
// host's idle calls drive the frames.

#include <lv2/atom/atom.h>
#include <lv2/core/lv2_util.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/logger.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstring>
#include <new>
#include <string>

#include "lv2_plugin.h"

namespace ostrel::lv2 {
namespace {

struct Lv2Ui {
    Lv2Plugin* dsp = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    const LV2UI_Resize* host_resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    /// ui:scaleFactor and atom:Float, when the host gave a URID map.
    LV2_URID scale_factor = 0;
    LV2_URID atom_float = 0;
};

Lv2Ui& self(LV2UI_Handle handle) {
    return *static_cast<Lv2Ui*>(handle);
}

/// The scale factor among the host's options, or 0 when it names none (or
/// one the editor cannot be drawn at).
float scale_factor_in(const LV2_Options_Option* options, LV2_URID scale_factor,
                      LV2_URID atom_float) {
    if (options == nullptr || scale_factor == 0) return 0.0f;
    for (; options->key != 0 || options->value != nullptr; ++options) {
        if (options->key != scale_factor || options->type != atom_float ||
            options->size != sizeof(float) || options->value == nullptr) {
            continue;
        }
        const float factor = *static_cast<const float*>(options->value);
        return PluginFace::usable_editor_scale(factor) ? factor : 0.0f;
    }
    return 0.0f;
}

bool ask_host_for(const Lv2Ui& ui, tarnwick::ui::WindowSize pixels) {
    return ui.host_resize != nullptr &&
           ui.host_resize->ui_resize(ui.host_resize->handle, static_cast<int>(pixels.width),
                                     static_cast<int>(pixels.height)) == 0;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char*, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
    void* instance = nullptr;
    void* parent = nullptr;
    LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    const LV2UI_Resize* host_resize = nullptr;
    const LV2UI_Touch* touch = nullptr;
    const LV2_Options_Option* options = nullptr;
    (void)lv2_features_query(features, LV2_INSTANCE_ACCESS_URI, &instance, false, LV2_UI__parent,
                             &parent, false, LV2_URID__map, &map, false, LV2_LOG__log, &log, false,
                             LV2_UI__resize, &host_resize, false, LV2_UI__touch, &touch, false,
                             LV2_OPTIONS__options, &options, false, nullptr);
    LV2_Log_Logger logger{};
    lv2_log_logger_init(&logger, map, map != nullptr ? log : nullptr);

    Lv2Plugin* dsp = instance_of(instance);
    if (dsp == nullptr || parent == nullptr || widget == nullptr) {
        lv2_log_error(&logger,
                      "Ostrel: the editor needs a host that embeds it in a window of its own "
                      "process and gives it the plug-in instance (LV2 instance access); the "
                      "host's own controls work without it\n");
        return nullptr;
    }
    PluginFace& face = dsp->face;
    // One editor per instance: a second UI would take the first one's window.
    if (face.has_editor()) {
        lv2_log_warning(&logger,
                        "Ostrel: the editor is open in another window of this plug-in; close "
                        "that one first\n");
        return nullptr;
    }
    auto* ui = new (std::nothrow) Lv2Ui;
    if (ui == nullptr) return nullptr;
    ui->dsp = dsp;
    ui->write = write;
    ui->controller = controller;
    ui->host_resize = host_resize;
    ui->touch = touch;
    if (map != nullptr) {
        ui->scale_factor = map->map(map->handle, LV2_UI__scaleFactor);
        ui->atom_float = map->map(map->handle, LV2_ATOM__Float);
    }

    face.attach_editor(&make_editor_session);
    // Drawn at the host's interface scale; the size kept in the project stays
    // in points.
    if (const float factor = scale_factor_in(options, ui->scale_factor, ui->atom_float);
        factor > 0.0f) {
        (void)face.set_editor_scale(factor);
    }
    EditorHostCalls calls;
    calls.resize = [ui](tarnwick::ui::WindowSize pixels) { return ask_host_for(*ui, pixels); };
    std::string error;
    if (!face.open_editor(reinterpret_cast<std::uintptr_t>(parent), std::move(calls), error)) {
        lv2_log_error(&logger, "Ostrel: the editor cannot open: %s\n", error.c_str());
        face.detach_editor();
        delete ui;
        return nullptr;
    }
    *widget = reinterpret_cast<LV2UI_Widget>(face.editor_window());
    (void)ask_host_for(*ui, face.editor_size());
    return ui;
}

void cleanup(LV2UI_Handle handle) {
    Lv2Ui* ui = &self(handle);
    // The instance keeps nothing of this library's: the host may unload it.
    ui->dsp->face.detach_editor();
    delete ui;
}

void port_event(LV2UI_Handle handle, std::uint32_t port, std::uint32_t size, std::uint32_t format,
                const void* buffer) {
    if (format != 0 || size != sizeof(float) || buffer == nullptr) return;
    Lv2Plugin& dsp = *self(handle).dsp;
    const std::size_t param = param_on_port(port, dsp.channels);
    if (param < PARAM_COUNT)
        dsp.face.set_param_from_port(param, *static_cast<const float*>(buffer));
}

/// The editor's gestures to the host: touch, port writes, release.
void send_edits(Lv2Ui& ui) {
    ParamEdit edit{};
    while (ui.dsp->face.next_edit(edit)) {
        const auto index = PluginFace::param_index(edit.param_id);
        if (!index) continue;
        const std::uint32_t port = param_port(*index, ui.dsp->channels);
        if (edit.kind == ParamEdit::Kind::Value) {
            const auto plain = static_cast<float>(PluginFace::to_plain(*index, edit.value));
            ui.write(ui.controller, port, sizeof plain, 0, &plain);
        } else if (ui.touch != nullptr) {
            ui.touch->touch(ui.touch->handle, port, edit.kind == ParamEdit::Kind::Begin);
        }
    }
}

int idle(LV2UI_Handle handle) {
    Lv2Ui& ui = self(handle);
    ui.dsp->face.editor_events();
    send_edits(ui);
    ui.dsp->face.editor_tick();
    send_edits(ui);
    return 0;
}

/// The host offers a size: the editor keeps the one it has or asked for.
int host_offers_size(LV2UI_Feature_Handle handle, int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    const tarnwick::ui::WindowSize pixels{static_cast<std::uint32_t>(width),
                                          static_cast<std::uint32_t>(height)};
    return static_cast<Lv2Ui*>(handle)->dsp->face.editor_size_offered(pixels) ? 0 : 1;
}

const LV2UI_Idle_Interface idle_interface{idle};

/// The host's options after instantiation: a new scale factor redraws the
/// editor at it (and asks the host for the size that follows).
std::uint32_t set_options(LV2_Handle handle, const LV2_Options_Option* options) {
    Lv2Ui& ui = self(handle);
    const float factor = scale_factor_in(options, ui.scale_factor, ui.atom_float);
    if (factor > 0.0f) (void)ui.dsp->face.rescale_editor(factor);
    return LV2_OPTIONS_SUCCESS;
}

std::uint32_t get_options(LV2_Handle, LV2_Options_Option*) {
    return LV2_OPTIONS_ERR_UNKNOWN;
}

const LV2_Options_Interface options_interface{get_options, set_options};

const void* extension_data(const char* uri) {
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &idle_interface;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0) return &options_interface;
    if (std::strcmp(uri, LV2_UI__resize) == 0) {
        // The handle the host passes is the UI's own.
        static const LV2UI_Resize resize{nullptr, host_offers_size};
        return &resize;
    }
    return nullptr;
}

const LV2UI_Descriptor ui_descriptor{UI_URI, instantiate, cleanup, port_event, extension_data};

}  // namespace
}  // namespace ostrel::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(std::uint32_t index) {
    return index == 0 ? &ostrel::lv2::ui_descriptor : nullptr;
}
