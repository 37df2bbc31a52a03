#pragma once

// What crosses between a host and the plug-in in every format, in the
// plug-in's own terms: a block's buffers and its outcome, the saved state's
// streams, the editor's edits on their way to the host, and the parameters
// as hosts list them.

#include <cstdint>
#include <functional>
#include <string_view>

namespace ostrel {

/// A block as a host hands it over: the main input and output channels (any
/// of them may share memory, any pointer may be null), `frames` long.
struct HostBuffers {
    const float* const* inputs;
    std::uint32_t input_count;
    float* const* outputs;
    std::uint32_t output_count;
    std::uint32_t frames;
};

/// Normal: the output may end when the input does; KeepAlive: the output
/// goes on; Refused: the block could not be processed (the host's fault).
enum class ProcessStatus { Normal, KeepAlive, Refused };

/// Reads up to `size` bytes into `data`: the count read, 0 or less at the end
/// of the stream or on an error.
using StateReader = std::function<std::int64_t(char* data, std::uint64_t size)>;
/// Writes up to `size` bytes: the count written, 0 or less on an error.
using StateWriter = std::function<std::int64_t(const char* data, std::uint64_t size)>;

/// An edit made in the editor, for the host: a gesture's begin and end and
/// the values between (normalized).
struct ParamEdit {
    enum class Kind : std::uint8_t { Begin, Value, End } kind;
    std::uint32_t param_id;
    double value;
};

/// A parameter as every format lists it to its host.
struct ParamDescription {
    std::uint32_t id;       ///< the host's id (stable: projects refer to it)
    std::string_view key;   ///< the saved state's key, also a symbol ("drive")
    std::string_view name;  ///< display name
    std::string_view unit;  ///< as hosts show it beside a value ("dB"), may be empty
    double min_plain;       ///< range in plain units
    double max_plain;
    double default_plain;
    double default_normalized;  ///< what the host's reset and a new instance give
    bool stepped;               ///< a switch: 0 or 1
    bool is_bypass;             ///< the host's bypass
    bool automatable;
    bool modulatable;
};

/// The result of a state load, and what the shell must tell its host.
struct LoadOutcome {
    /// false: refused (damaged), nothing changed; true: the values may have
    /// changed, and a host shows them only after reading them again.
    bool applied = false;
    bool engine_ready = true;  ///< an activated instance has an engine for the values
};

}  // namespace ostrel
