#pragma once

// The six parameters the host lists, automates, modulates and saves, each value
// a single atomic word. Host-facing values are normalized to 0..1; the mapping
// to plain values is computed in double precision and rounded to float.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/ui/editor_window_state.h"
#include "ostrel/core/settings.h"

namespace ostrel {

/// CLAP id of a parameter: h = h * 31 + byte over the id string (mod 2^32),
/// then bit 31 cleared.
constexpr std::uint32_t param_id_hash(std::string_view id) {
    std::uint32_t h = 0;
    for (char c : id)
        h = h * 31u + static_cast<unsigned char>(c);
    return h & 0x7fffffffu;
}

/// Fixed description of one float parameter.
struct FloatParamSpec {
    const char* id;
    const char* name;
    const char* unit;  ///< appended to value texts, leading space included
    float min;
    float max;
    float skew;  ///< 1 for linear, 0.5 gives the lower range more travel
    float default_value;

    double to_normalized(float plain) const;
    float from_normalized(double normalized) const;
};

class FloatParam {
  public:
    explicit FloatParam(const FloatParamSpec& spec);

    const FloatParamSpec& spec() const { return spec_; }
    std::uint32_t clap_id() const { return param_id_hash(spec_.id); }

    /// After host modulation: what the audio thread and the editor read.
    float plain() const { return plain_.load(std::memory_order_relaxed); }
    float normalized() const { return normalized_.load(std::memory_order_relaxed); }
    float unmodulated_plain() const { return unmodulated_plain_.load(std::memory_order_relaxed); }
    float unmodulated_normalized() const {
        return unmodulated_normalized_.load(std::memory_order_relaxed);
    }
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }

    /// A normalized value from the host or the editor.
    void set_normalized(double normalized);
    /// The host's modulation offset in normalized units.
    void set_modulation(double offset);
    /// A plain value (saved state); stored as given.
    void set_plain(float plain);

    std::string value_text(double normalized) const;
    /// Normalized value for an entered text; nothing when it does not parse.
    std::optional<double> parse_text(std::string_view text) const;

  private:
    void apply_modulation();

    const FloatParamSpec& spec_;
    std::atomic<float> plain_;
    std::atomic<float> normalized_;
    std::atomic<float> unmodulated_plain_;
    std::atomic<float> unmodulated_normalized_;
    std::atomic<float> modulation_{0.0f};
};

class BoolParam {
  public:
    BoolParam(const char* id, const char* name, bool default_value);

    const char* id() const { return id_; }
    const char* name() const { return name_; }
    bool default_value() const { return default_; }
    std::uint32_t clap_id() const { return param_id_hash(id_); }

    bool value() const { return value_.load(std::memory_order_relaxed); }
    bool unmodulated_value() const { return unmodulated_value_.load(std::memory_order_relaxed); }
    float normalized() const { return normalized_.load(std::memory_order_relaxed); }
    float unmodulated_normalized() const {
        return unmodulated_normalized_.load(std::memory_order_relaxed);
    }

    void set_normalized(double normalized);
    void set_modulation(double offset);
    void set_value(bool on);

    static std::string value_text(double normalized);
    /// "on" or "true" in any case is on; anything else is off. Never refused.
    static bool parse_text(std::string_view text);

  private:
    void apply_modulation();

    const char* id_;
    const char* name_;
    bool default_;
    std::atomic<bool> value_;
    std::atomic<bool> unmodulated_value_;
    std::atomic<float> normalized_;
    std::atomic<float> unmodulated_normalized_;
    std::atomic<float> modulation_{0.0f};
};

inline constexpr FloatParamSpec DRIVE_SPEC{"drive", "Drive", " dB", 0.0f, 24.0f, 1.0f, 0.0f};
inline constexpr FloatParamSpec CEILING_SPEC{"ceiling", "Ceiling", " dB", -12.0f,
                                             0.0f,      1.0f,      -0.3f};
inline constexpr FloatParamSpec SPLIT_SPEC{"split", "Split", " Hz", 40.0f, 300.0f, 0.5f, 120.0f};
inline constexpr FloatParamSpec HOLD_SPEC{"hold", "Hold", " ms", 10.0f, 300.0f, 0.5f, 60.0f};
inline constexpr FloatParamSpec SOFT_SPEC{"soft", "Soft", " %", 0.0f, 100.0f, 1.0f, 0.0f};

inline constexpr std::size_t PARAM_COUNT = 6;
inline constexpr std::size_t FLOAT_PARAM_COUNT = 5;
inline constexpr std::size_t BYPASS_INDEX = 5;

/// The parameter set of one instance plus the saved editor window state.
struct PluginParams {
    FloatParam drive{DRIVE_SPEC};
    FloatParam ceiling{CEILING_SPEC};
    FloatParam split{SPLIT_SPEC};
    FloatParam hold{HOLD_SPEC};
    FloatParam soft{SOFT_SPEC};
    BoolParam bypass{"bypass", "Bypass", false};
    tarnwick::ui::EditorWindowState editor_state;

    /// The float parameters in host order (indices 0..4).
    FloatParam* float_param(std::size_t index);
    const FloatParam* float_param(std::size_t index) const;

    /// Host index (0..5) of a CLAP param id, or nothing.
    std::optional<std::size_t> index_of(std::uint32_t clap_id) const;

    /// Engine settings from the current (modulated) plain values.
    Settings settings() const;
};

}  // namespace ostrel
