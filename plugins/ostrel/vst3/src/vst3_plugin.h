#pragma once

// The VST3 shell of one instance: a single component that is processor and
// edit controller at once (hosts query IEditController from it), over the
// plug-in's face. The checks at its door, the host's parameter
// queues, bus arrangements, state through IBStream, edits to the host's
// component handler.

#include <atomic>
#include <cstdint>

#include "ostrel/instance/plugin_face.h"
#include "tarnwick/vst3/com.h"

namespace ostrel::vst3 {

class View;

class Vst3Plugin {
  public:
    Vst3Plugin();
    ~Vst3Plugin();

    /// The interface `iid` of a new instance (refcount one), or null.
    static void* create(const v3_tuid iid);

    v3_result query(const v3_tuid iid, void** obj);
    std::uint32_t add_ref() { return refs_.add(); }
    std::uint32_t release();

    PluginFace& face() { return face_; }
    /// The editor's edits to the host (GUI thread).
    void send_edits();
    /// Tells the host the project changed (the editor kept a new size).
    void mark_dirty();
    void view_closed(View* view);
    /// Writes the host's faults not written yet to the error output (main thread).
    void log_faults();
    std::uint32_t channel_count() const { return channels_; }

    // IPluginBase
    v3_result initialize(v3_funknown** context);
    v3_result terminate();
    // IComponent
    std::int32_t bus_count(std::int32_t media, std::int32_t direction) const;
    v3_result bus_info(std::int32_t media, std::int32_t direction, std::int32_t index,
                       v3_bus_info* info) const;
    v3_result activate_bus(std::int32_t media, std::int32_t direction, std::int32_t index) const;
    v3_result set_active(bool active);
    v3_result set_state(v3_bstream** stream);
    v3_result get_state(v3_bstream** stream);
    // IAudioProcessor
    v3_result set_bus_arrangements(const v3_speaker_arrangement* inputs, std::int32_t input_count,
                                   const v3_speaker_arrangement* outputs,
                                   std::int32_t output_count);
    v3_result bus_arrangement(std::int32_t direction, std::int32_t index,
                              v3_speaker_arrangement* arrangement) const;
    v3_result setup_processing(const v3_process_setup* setup);
    v3_result set_processing(bool processing);
    v3_result process(v3_process_data* data);
    std::uint32_t tail_samples() const;
    // IEditController
    v3_result parameter_info(std::int32_t index, v3_param_info* info) const;
    v3_result value_text(v3_param_id id, double normalized, std::int16_t* text) const;
    v3_result text_value(v3_param_id id, const std::int16_t* text, double* normalized) const;
    double to_plain(v3_param_id id, double normalized) const;
    double to_normalized(v3_param_id id, double plain) const;
    double normalized_value(v3_param_id id) const;
    v3_result set_normalized_value(v3_param_id id, double normalized);
    v3_result set_component_handler(v3_component_handler** handler);
    v3_plugin_view** create_view(const char* name);
    /// The host's menu for a parameter, shown at (x, y) pixels of `view`
    /// (IComponentHandler3); false when the host makes none.
    bool show_host_menu(v3_plugin_view** view, v3_param_id param, int x, int y);

  private:
    using ComponentInterface = tarnwick::vst3::Interface<Vst3Plugin, v3_component_cpp>;
    using ProcessorInterface = tarnwick::vst3::Interface<Vst3Plugin, v3_audio_processor_cpp>;
    using ControllerInterface = tarnwick::vst3::Interface<Vst3Plugin, v3_edit_controller_cpp>;
    using ContextRequirementsInterface =
        tarnwick::vst3::Interface<Vst3Plugin, v3_process_context_requirements_cpp>;
    static const v3_component_cpp COMPONENT;
    static const v3_audio_processor_cpp PROCESSOR;
    static const v3_edit_controller_cpp CONTROLLER;
    static const v3_process_context_requirements_cpp CONTEXT_REQUIREMENTS;
    template <class InterfaceType>
    friend struct Tables;

    void apply_parameter_changes(v3_param_changes** changes);

    ComponentInterface component_{&COMPONENT, this};
    ProcessorInterface processor_{&PROCESSOR, this};
    ControllerInterface controller_{&CONTROLLER, this};
    ContextRequirementsInterface context_requirements_{&CONTEXT_REQUIREMENTS, this};
    tarnwick::vst3::RefCount refs_;

    PluginFace face_;
    v3_component_handler** handler_ = nullptr;
    View* view_ = nullptr;
    std::uint32_t channels_ = 2;  ///< stereo by default, mono on request
    double sample_rate_ = 44100.0;
    std::int32_t max_block_ = 1024;
    bool active_ = false;
    std::atomic<bool> processing_{false};
};

}  // namespace ostrel::vst3
