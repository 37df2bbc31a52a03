#pragma once

// A small JSON tree read with nlohmann's SAX parser. Numbers keep their source
// text so a float is read straight from its decimal digits (no detour through
// double that could round twice).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostrel::json {

struct Value {
    enum class Kind { Null, Bool, Integer, Unsigned, Float, String, Array, Object };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    std::uint64_t unsigned_integer = 0;
    std::string text;  ///< a string's content, or a float number's source text
    std::vector<Value> items;
    struct Member;
    std::vector<Member> members;  ///< in document order

    /// The last member with this key (JSON readers keep the last duplicate).
    const Value* member(std::string_view key) const;
    /// The number as a 32-bit float, rounded once from its exact value.
    std::optional<float> as_float() const;
};

struct Value::Member {
    std::string key;
    Value value;
};

/// Arrays and objects nested deeper than this make a document invalid. The
/// documents this plug-in reads nest three deep.
inline constexpr std::size_t MAX_NESTING_DEPTH = 64;

/// Parses one complete document; white space around it is allowed, anything
/// else after it is an error.
std::optional<Value> parse(std::string_view text);

}  // namespace ostrel::json
