#pragma once

// The parameters the host lists, automates, modulates and saves, one per row
// of the core's table. A value's two forms (plain, and normalized to 0..1)
// live in one atomic word, so no reader ever sees one form new and the other
// old; the host's modulation offset is a word of its own. Every way a value
// comes in goes through set_normalized() or set_plain(), which take it by the
// rules in ostrel/core/param_values.h.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ostrel/core/param_table.h"
#include "ostrel/core/param_values.h"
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

class Param {
  public:
    explicit Param(const ParamInfo& info);

    const ParamInfo& info() const { return info_; }
    std::uint32_t host_id() const { return param_id_hash(info_.id); }

    /// Both forms of the value before modulation, read together.
    struct Value {
        float plain;
        float normalized;  ///< as set (a host's value rounded to float)
    };
    Value unmodulated() const { return unpack(value_.load(std::memory_order_relaxed)); }
    float unmodulated_plain() const { return unmodulated().plain; }
    float unmodulated_normalized() const { return unmodulated().normalized; }
    float modulation() const { return modulation_.load(std::memory_order_relaxed); }
    /// After host modulation: what the audio thread reads. With no offset
    /// exactly the value that was set; a switch is 0 or 1.
    float plain() const;
    /// A switch's effective state.
    bool is_on() const { return switch_on(plain()); }

    /// A normalized value (a host's, the editor's); false when it is no
    /// value (not finite): the parameter keeps the one it has.
    bool set_normalized(double normalized);
    /// A plain value (a port's, a saved document's); false as above.
    bool set_plain(double plain);
    /// The host's modulation offset in normalized units (not finite: ignored).
    void set_modulation(double offset);

  private:
    static std::uint64_t pack(Value v);
    static Value unpack(std::uint64_t word);

    const ParamInfo& info_;
    std::atomic<std::uint64_t> value_;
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
