#include "persisted_state.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "json_value.h"
#include "ostrel/core/number_text.h"
#include "tarnwick/ui/editor_window_state.h"

namespace ostrel {
namespace {

using json::Value;

struct StoredParam {
    std::string id;
    enum class Type { F32, F32Null, Bool, I32, String } type;
    float f32 = 0.0f;
    bool boolean = false;
};

struct StoredState {
    std::vector<StoredParam> params;
    std::vector<std::pair<std::string, std::string>> fields;
};

/// A one-member object naming its type; anything else makes the document invalid.
std::optional<StoredParam> read_tagged(const std::string& id, const Value& v) {
    if (v.kind != Value::Kind::Object || v.members.size() != 1) return std::nullopt;
    const std::string& tag = v.members.front().key;
    const Value& value = v.members.front().value;
    StoredParam p{id, StoredParam::Type::F32};
    if (tag == "f32") {
        if (value.kind == Value::Kind::Null) {
            p.type = StoredParam::Type::F32Null;  // written for a non-finite value: skipped
            return p;
        }
        const std::optional<float> f = value.as_float();
        if (!f) return std::nullopt;
        p.f32 = *f;
        return p;
    }
    if (tag == "bool") {
        if (value.kind != Value::Kind::Bool) return std::nullopt;
        p.type = StoredParam::Type::Bool;
        p.boolean = value.boolean;
        return p;
    }
    if (tag == "i32") {
        const bool fits = (value.kind == Value::Kind::Integer &&
                           value.integer >= std::numeric_limits<std::int32_t>::min() &&
                           value.integer <= std::numeric_limits<std::int32_t>::max()) ||
                          (value.kind == Value::Kind::Unsigned &&
                           value.unsigned_integer <= static_cast<std::uint64_t>(
                                                         std::numeric_limits<std::int32_t>::max()));
        if (!fits) return std::nullopt;
        p.type = StoredParam::Type::I32;
        return p;
    }
    if (tag == "string") {
        if (value.kind != Value::Kind::String) return std::nullopt;
        p.type = StoredParam::Type::String;
        return p;
    }
    return std::nullopt;
}

/// Sorts `items` by key and keeps, of each key, the item that came last.
template <class T, class Key>
void keep_last_per_key(std::vector<T>& items, Key key) {
    // Positions sorted by (key, position): equal keys stay in document order.
    std::vector<std::size_t> order(items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& ka = key(items[a]);
        const auto& kb = key(items[b]);
        return ka < kb || (ka == kb && a < b);
    });
    std::vector<T> kept;
    kept.reserve(items.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && key(items[order[i + 1]]) == key(items[order[i]])) continue;
        kept.push_back(std::move(items[order[i]]));
    }
    items = std::move(kept);
}

std::optional<StoredState> read_document(std::string_view document) {
    const std::optional<Value> root = json::parse(document);
    if (!root || root->kind != Value::Kind::Object) return std::nullopt;
    if (const Value* version = root->member("version");
        version != nullptr && version->kind != Value::Kind::String) {
        return std::nullopt;
    }
    const Value* params = root->member("params");
    const Value* fields = root->member("fields");
    if (params == nullptr || params->kind != Value::Kind::Object) return std::nullopt;
    if (fields == nullptr || fields->kind != Value::Kind::Object) return std::nullopt;

    StoredState state;
    state.params.reserve(params->members.size());
    for (const Value::Member& m : params->members) {
        std::optional<StoredParam> p = read_tagged(m.key, m.value);
        if (!p) return std::nullopt;
        state.params.push_back(std::move(*p));
    }
    for (const Value::Member& m : fields->members) {
        if (m.value.kind != Value::Kind::String) return std::nullopt;
        state.fields.emplace_back(m.key, m.value.text);
    }
    // Applied in ascending key order; a later duplicate replaces an earlier
    // one, as in a map. Sorting keeps this linear-logarithmic for any size.
    keep_last_per_key(state.params,
                      [](const StoredParam& p) -> const std::string& { return p.id; });
    keep_last_per_key(state.fields, [](const auto& f) -> const std::string& { return f.first; });
    return state;
}

/// {"size":[w,h]} with two unsigned 32-bit integers.
std::optional<tarnwick::ui::WindowSize> read_editor_size(std::string_view text) {
    const std::optional<Value> v = json::parse(text);
    if (!v || v->kind != Value::Kind::Object) return std::nullopt;
    const Value* size = v->member("size");
    if (size == nullptr || size->kind != Value::Kind::Array || size->items.size() != 2) {
        return std::nullopt;
    }
    std::array<std::uint32_t, 2> wh{};
    for (std::size_t i = 0; i < 2; ++i) {
        const Value& n = size->items[i];
        std::uint64_t u = 0;
        if (n.kind == Value::Kind::Unsigned) {
            u = n.unsigned_integer;
        } else if (n.kind == Value::Kind::Integer && n.integer >= 0) {
            u = static_cast<std::uint64_t>(n.integer);
        } else {
            return std::nullopt;
        }
        if (u > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
        wh[i] = static_cast<std::uint32_t>(u);
    }
    return tarnwick::ui::WindowSize{wh[0], wh[1]};
}

/// A switch is saved as a bool, every other parameter as an f32.
StoredParam::Type saved_type(const ParamInfo& info) {
    return info.stepped() ? StoredParam::Type::Bool : StoredParam::Type::F32;
}

void apply_param(const StoredParam& p, PluginParams& params) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        Param& param = params[i];
        const ParamInfo& info = param.info();
        if (p.id != info.id) continue;
        if (p.type != saved_type(info)) return;  // a mistyped value is skipped
        // Only a corrupted or hand-edited project holds a value outside the
        // range: taken by the parameters' rules, it lands on the range's end
        // and the project still activates.
        param.set_plain(p.type == StoredParam::Type::Bool ? (p.boolean ? 1.0 : 0.0)
                                                          : static_cast<double>(p.f32));
        return;
    }
}

std::string editor_size_text(tarnwick::ui::WindowSize size) {
    return "{\"size\":[" + std::to_string(size.width) + "," + std::to_string(size.height) + "]}";
}

/// "id":{"bool":true} or "id":{"f32":value} for one parameter's unmodulated value.
void append_tagged_value(std::string& out, const Param& param) {
    append_json_string(out, param.info().id);
    if (saved_type(param.info()) == StoredParam::Type::Bool) {
        out += switch_on(param.unmodulated_plain()) ? ":{\"bool\":true}" : ":{\"bool\":false}";
    } else {
        out += ":{\"f32\":";
        out += json_float(param.unmodulated_plain());
        out += '}';
    }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (u < 0x20) {
                    out += "\\u00";
                    out += hex[u >> 4];
                    out += hex[u & 0xf];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

std::string write_state_document(const PluginParams& params, EditorField editor) {
    std::string out;
    out.reserve(256);
    out += "{\"version\":";
    append_json_string(out, identity::VERSION);
    // Parameters in ascending byte order of their ids.
    out += ",\"params\":{";
    const char* separator = "";
    for (const std::size_t index : saved_order()) {
        out += separator;
        append_tagged_value(out, params[index]);
        separator = ",";
    }
    out += "},\"fields\":{";
    if (editor == EditorField::Saved) {
        out += "\"editor\":";
        append_json_string(out, editor_size_text(params.editor_state.size()));
    }
    out += "}}";
    return out;
}

bool load_state_document(std::string_view document, PluginParams& params) {
    const std::optional<StoredState> state = read_document(document);
    if (!state) return false;
    for (const StoredParam& p : state->params)
        apply_param(p, params);
    for (const auto& [key, text] : state->fields) {
        if (key != "editor") continue;
        // A damaged project may hold any size: bring it into the editor's range.
        if (const auto size = read_editor_size(text)) {
            params.editor_state.set_size(params.editor_state.clamped(*size));
        }
    }
    return true;
}

}  // namespace ostrel
