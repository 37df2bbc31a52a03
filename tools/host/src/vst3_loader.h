#pragma once

// A small offline VST3 host: loads a .vst3 bundle, creates its first audio
// effect, and drives it as a DAW would (bus arrangement, processing setup,
// parameter queues, state through a memory stream, edits to a component
// handler). Our own loader, like the CLAP one.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tarnwick/vst3/travesty.h"

namespace tarnwick::host {

/// A loaded bundle with its module entry called.
class Vst3Module {
  public:
    /// Loads the binary inside `bundle` (Contents/<arch>/<name>.so or .vst3).
    static std::unique_ptr<Vst3Module> open(const std::string& bundle, std::string& error);
    ~Vst3Module();
    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    v3_plugin_factory** factory() const { return factory_; }
    const std::string& binary() const { return binary_; }

  private:
    Vst3Module() = default;
    void* handle_ = nullptr;
    std::string binary_;
    v3_plugin_factory** factory_ = nullptr;
};

/// An edit the plug-in's editor sent to the host.
struct Vst3Edit {
    enum class Kind { Begin, Perform, End } kind;
    v3_param_id id;
    double value;
};

class HostedVst3 {
  public:
    /// The factory's first "Audio Module Class", initialised.
    static std::unique_ptr<HostedVst3> create(const Vst3Module& module, std::string& error);
    ~HostedVst3();
    HostedVst3(const HostedVst3&) = delete;
    HostedVst3& operator=(const HostedVst3&) = delete;

    const v3_class_info_2& class_info() const { return class_info_; }
    v3_component** component() const { return component_; }
    v3_audio_processor** processor() const { return processor_; }
    v3_edit_controller** controller() const { return controller_; }

    // Parameters.
    std::int32_t param_count() const;
    std::optional<v3_param_info> param_info(std::int32_t index) const;
    /// The id of the parameter whose title (any letter case) or id is `key`.
    std::optional<v3_param_id> find_param(const std::string& key) const;
    std::string value_text(v3_param_id id, double normalized) const;
    std::optional<double> text_value(v3_param_id id, const std::string& text) const;
    /// A parameter with two steps (on and off).
    bool is_switch(v3_param_id id) const;
    /// Queues the value `text` gives the parameter `name` (its title or id):
    /// a switch's by the switch rule (switch_text.h), another's through the
    /// plug-in's own text entry; false with `error` set when there is none.
    bool set_text(const std::string& name, const std::string& text, std::string& error);
    double normalized(v3_param_id id) const;
    /// Queues a value for the next block (the component and, as hosts do,
    /// the controller learn it).
    void queue(v3_param_id id, double normalized);
    /// Queues several points (sample offset, normalized value) for one
    /// parameter, as given; the controller learns nothing.
    void queue_points(v3_param_id id, const std::vector<std::pair<std::int32_t, double>>& points);

    // Processing.
    /// Stereo (2) or mono (1) in and out; false when the plug-in refuses.
    bool set_channels(std::uint32_t channels);
    bool activate(double sample_rate, std::uint32_t max_frames, bool offline = false);
    void deactivate();
    std::uint32_t latency() const;
    std::uint32_t tail() const;
    /// One block of separate input and output buffers; the plug-in's result.
    v3_result process(std::vector<std::vector<float>>& inputs,
                      std::vector<std::vector<float>>& outputs, std::uint32_t frames);
    /// One block of the buffers as given (any of them may be null or shared).
    v3_result process_buffers(float** inputs, std::int32_t input_channels, float** outputs,
                              std::int32_t output_channels, std::uint32_t frames);

    // State.
    std::optional<std::vector<std::uint8_t>> save_state() const;
    bool load_state(const std::vector<std::uint8_t>& blob);
    /// Loads a .vstpreset file as hosts do: its component state, if the file
    /// is for this plug-in's class; false with `error` otherwise.
    bool load_preset_file(const std::string& path, std::string& error);

    /// Edits and restart requests from the plug-in.
    std::vector<Vst3Edit> edits;
    std::vector<std::int32_t> restarts;
    /// The host's context menu (IComponentHandler3): offered unless turned
    /// off; each popup the plug-in asked for (parameter, pixels in its view).
    bool offer_context_menu = true;
    struct MenuRequest {
        v3_param_id param;
        bool for_param;
        std::int32_t x, y;
    };
    std::vector<MenuRequest> menu_requests;

    /// The host's objects the plug-in calls back (the component handler).
    struct Host;

  private:
    HostedVst3();
    std::unique_ptr<Host> host_;
    v3_class_info_2 class_info_{};
    v3_component** component_ = nullptr;
    v3_audio_processor** processor_ = nullptr;
    v3_edit_controller** controller_ = nullptr;
    bool separate_controller_ = false;
    bool active_ = false;
    std::uint32_t channels_ = 2;
    double sample_rate_ = 48000.0;
};

/// A bundle and its first audio effect, created (both null on failure).
struct LoadedVst3 {
    std::unique_ptr<Vst3Module> module;
    std::unique_ptr<HostedVst3> plugin;  // declared last: released before the module
};
LoadedVst3 load_vst3(const std::string& bundle, std::string& error);

}  // namespace tarnwick::host
