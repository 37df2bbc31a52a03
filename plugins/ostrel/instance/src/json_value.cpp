#include "json_value.h"

#include <nlohmann/json.hpp>

#include "ostrel/core/number_text.h"

namespace ostrel::json {
namespace {

/// The number's text as the document has it. The lexer swaps the decimal
/// point for the process locale's (a host may run under a decimal comma); a
/// JSON number holds only digits, signs and exponent letters besides it.
std::string as_written(const std::string& lexed) {
    std::string text = lexed;
    for (char& c : text) {
        const bool json_char =
            (c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E' || c == '.';
        if (!json_char) c = '.';
    }
    return text;
}

/// Builds the tree from SAX events.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
  public:
    Value root;

    bool null() override { return add(Value{}); }
    bool boolean(bool b) override {
        Value v;
        v.kind = Value::Kind::Bool;
        v.boolean = b;
        return add(std::move(v));
    }
    bool number_integer(number_integer_t n) override {
        Value v;
        v.kind = Value::Kind::Integer;
        v.integer = n;
        return add(std::move(v));
    }
    bool number_unsigned(number_unsigned_t n) override {
        Value v;
        v.kind = Value::Kind::Unsigned;
        v.unsigned_integer = n;
        return add(std::move(v));
    }
    bool number_float(number_float_t, const string_t& s) override {
        Value v;
        v.kind = Value::Kind::Float;
        v.text = as_written(s);
        return add(std::move(v));
    }
    bool string(string_t& s) override {
        Value v;
        v.kind = Value::Kind::String;
        v.text = std::move(s);
        return add(std::move(v));
    }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        Value v;
        v.kind = Value::Kind::Object;
        return open(std::move(v));
    }
    bool key(string_t& k) override {
        pending_key_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override {
        Value v;
        v.kind = Value::Kind::Array;
        return open(std::move(v));
    }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    Value* place(Value&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Value& parent = *stack_.back();
        if (parent.kind == Value::Kind::Array) {
            parent.items.push_back(std::move(v));
            return &parent.items.back();
        }
        parent.members.push_back(Value::Member{std::move(pending_key_), std::move(v)});
        return &parent.members.back().value;
    }
    bool add(Value&& v) {
        place(std::move(v));
        return true;
    }
    bool open(Value&& v) {
        // Refusing here stops the parse, so nothing built or torn down later
        // recurses deeper than the limit.
        if (stack_.size() >= MAX_NESTING_DEPTH) return false;
        stack_.push_back(place(std::move(v)));
        return true;
    }
    bool close() {
        stack_.pop_back();
        return true;
    }

    // Pointers stay valid: a container is only appended to while it is the
    // innermost open one, and closed children are never appended to again.
    std::vector<Value*> stack_;
    std::string pending_key_;
};

}  // namespace

const Value* Value::member(std::string_view key) const {
    const Value* found = nullptr;
    for (const Member& m : members) {
        if (m.key == key) found = &m.value;
    }
    return found;
}

std::optional<float> Value::as_float() const {
    switch (kind) {
        case Kind::Integer:
            return static_cast<float>(integer);
        case Kind::Unsigned:
            return static_cast<float>(unsigned_integer);
        case Kind::Float:
            return parse_float(text);
        default:
            return std::nullopt;
    }
}

std::optional<Value> parse(std::string_view text) {
    TreeBuilder builder;
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                              nlohmann::json::input_format_t::json, true);
    if (!ok) return std::nullopt;
    return std::move(builder.root);
}

}  // namespace ostrel::json
