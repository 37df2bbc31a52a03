#pragma once

// The parameters the host lists, automates, modulates and saves, one per row
// of the core's table, each value a single atomic word. Host-facing values are
// normalized to 0..1; the mapping to plain values is computed in double
// precision and rounded to float. The bypass switch is a stepped parameter
// whose plain value is 0 or 1.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ostrel/core/param_table.h"
#include "ostrel/core/settings.h"
#include "ostrel/ui/editor_facts.h"
#include "tarnwick/ui/editor_window_state.h"

namespace ostrel {

/// The host's id of a parameter, the same in every format: h = h * 31 + byte
/// over the id string (mod 2^32), then bit 31 cleared (VST3 needs ids below 2^31).
constexpr std::uint32_t param_id_hash(std::string_view id) {
    std::uint32_t h = 0;
    for (char c : id)
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

/// Plain value to normalized 0..1 (clamped into the range first).
double to_normalized(const ParamInfo& info, float plain);
/// Normalized value (clamped to 0..1) to the plain value, rounded to float.
float from_normalized(const ParamInfo& info, double normalized);
/// The plain value a host is shown for `normalized`: from_normalized's, or
/// the shortest decimal (up to 6 places) whose normalized value rounds to
/// the same single-precision number. Hosts that keep normalized values as
/// floats then read back -1 dB, not -0.99999976 dB, for what was set as -1.
float tidy_plain(const ParamInfo& info, double normalized);

class Param {
  public:
    explicit Param(const ParamInfo& info);

    const ParamInfo& info() const { return info_; }
    std::uint32_t host_id() const { return param_id_hash(info_.id); }

    /// After host modulation: what the audio thread and the editor read.
    float plain() const { return plain_.load(std::memory_order_relaxed); }
    float unmodulated_plain() const { return unmodulated_plain_.load(std::memory_order_relaxed); }
    float unmodulated_normalized() const {
        return unmodulated_normalized_.load(std::memory_order_relaxed);
    }
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }
    /// A switch's effective state.
    bool is_on() const { return plain() > 0.5f; }

    /// A normalized value from the host or the editor (a non-finite one is
    /// ignored: the value stays).
    void set_normalized(double normalized);
    /// The host's modulation offset in normalized units (non-finite: ignored).
    void set_modulation(double offset);
    /// A plain value (saved state); stored as given (a switch: on above 0.5).
    void set_plain(float plain);

    std::string value_text(double normalized) const;
    /// Normalized value for an entered text; nothing when it does not parse
    /// (a switch never refuses: "on" or "true" in any case is on).
    std::optional<double> parse_text(std::string_view text) const;

  private:
    void apply_modulation();

    const ParamInfo& info_;
    std::atomic<float> plain_;
    std::atomic<float> unmodulated_plain_;
    std::atomic<float> unmodulated_normalized_;
    std::atomic<float> modulation_{0.0f};
};

/// The parameter set of one instance plus the saved editor window state.
class PluginParams {
  public:
    PluginParams() : PluginParams(std::make_index_sequence<PARAM_COUNT>{}) {}

    Param& operator[](std::size_t index) { return params_[index]; }
    const Param& operator[](std::size_t index) const { return params_[index]; }

    /// The index of the parameter with this host id, or nothing.
    std::optional<std::size_t> index_of(std::uint32_t host_id) const;

    /// Engine settings from the current (modulated) plain values.
    Settings settings() const;

    tarnwick::ui::EditorWindowState editor_state{ui::EDITOR_SIZE, ui::EDITOR_MIN_SIZE};

  private:
    template <std::size_t... I>
    explicit PluginParams(std::index_sequence<I...>) : params_{Param(PARAMS[I])...} {}

    std::array<Param, PARAM_COUNT> params_;
};

}  // namespace ostrel
