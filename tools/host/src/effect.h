#pragma once

// An audio effect of either plug-in format, as the render and bench commands
// drive it: channels, values by text, activation, blocks, state.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preset_finder.h"

namespace tarnwick::host {

class Effect {
  public:
    virtual ~Effect() = default;

    /// "CLAP" or "VST3".
    virtual const char* format() const = 0;
    /// Stereo (2) or mono (1) in and out; false when the plug-in has no such layout.
    virtual bool set_channels(std::uint32_t channels) = 0;
    /// A value by its text, through the plug-in's own text entry.
    virtual bool set_text(const std::string& name, const std::string& text, std::string& error) = 0;
    virtual bool activate(double sample_rate, std::uint32_t max_frames) = 0;
    virtual void stop() = 0;
    virtual std::uint32_t latency() const = 0;
    /// One block, separate input and output buffers.
    virtual void process(std::vector<std::vector<float>>& inputs,
                         std::vector<std::vector<float>>& outputs, std::uint32_t frames) = 0;
    virtual std::optional<std::vector<std::uint8_t>> save_state() = 0;
    virtual bool load_state(const std::vector<std::uint8_t>& blob) = 0;
    /// The plug-in's presets as a host finds them: CLAP through its preset
    /// discovery factory; VST3 as preset files in the folders VST3 hosts
    /// scan, and in `extra_folders`.
    virtual std::vector<FoundPreset> presets(const std::vector<std::string>& extra_folders,
                                             std::string& error) = 0;
    /// Applies one as a host does (CLAP: preset-load; VST3: the file's state).
    virtual bool load_preset(const FoundPreset& preset, std::string& error) = 0;
    /// The gain adjustment the plug-in reports to a host's meter after the
    /// last block (CLAP's gain-adjustment metering, in dB), if it offers one.
    virtual std::optional<double> gain_adjustment() const { return std::nullopt; }
    /// Calls that broke the format's thread rules (CLAP), for the report.
    virtual std::vector<std::string> violations() const { return {}; }

    /// Milliseconds to load the library and read its descriptions, and to
    /// create the instance.
    double load_ms = 0.0;
    double create_ms = 0.0;
};

/// True when `path` names a VST3 bundle (…/Name.vst3).
bool is_vst3(const std::string& path);

/// Loads the plug-in at `path` (a .clap file or a .vst3 bundle) and creates
/// its first audio effect; null with `error` set.
std::unique_ptr<Effect> open_effect(const std::string& path, std::string& error);

}  // namespace tarnwick::host
