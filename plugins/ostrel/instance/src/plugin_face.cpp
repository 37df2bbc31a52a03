// PluginFace: parameters, saved state and the host's faults.

#include "ostrel/instance/plugin_face.h"

#include <array>
#include <cmath>

#include "face_state.h"
#include "persisted_state.h"
#include "state_blob.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

// Built once on the first call and kept until the program ends, so the references param() returns
// stay valid. Entry i describes PARAMS[i], which lets one index serve both tables.
const std::array<ParamDescription, PARAM_COUNT>& descriptions() {
    static const std::array<ParamDescription, PARAM_COUNT> table = [] {
        std::array<ParamDescription, PARAM_COUNT> t{};
        for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
            const ParamInfo& row = PARAMS[i];
            t[i] = {param_id_hash(row.id),
                    row.id,
                    row.name,
                    host_unit(row),
                    static_cast<double>(row.min),
                    static_cast<double>(row.max),
                    static_cast<double>(row.default_value),
                    ostrel::to_normalized(row, row.default_value),
                    row.stepped(),
                    row.is_bypass,
                    true,
                    true};
        }
        return t;
    }();
    return table;
}

}  // namespace

// state_ has to exist before attach_editor() runs, because the editor is handed the parameters and
// edit queue inside it. Without a factory, edits_waiting is dropped.
PluginFace::PluginFace(EditorFactory editor, std::function<void()> edits_waiting)
    : state_(std::make_unique<State>()) {
    // The editor object lives as long as the instance; its window comes and goes.
    if (editor != nullptr) attach_editor(editor, std::move(edits_waiting));
}

PluginFace::~PluginFace() {
    // Closed while the whole State still stands: the editor holds references into it, and its host
    // callbacks reach back through it.
    if (state_->editor) state_->editor->close();
}

const char* PluginFace::version() {
    return identity::VERSION;
}

// ---- Parameters ---------------------------------------------------------------------------
std::size_t PluginFace::param_count() {
    return PARAM_COUNT;
}

// The index is not checked: callers keep it below param_count().
const ParamDescription& PluginFace::param(std::size_t index) {
    return descriptions()[index];
}

// Ids are hashes of the id strings, so they say nothing about position and the table is searched.
// An unknown id gives nothing.
std::optional<std::size_t> PluginFace::param_index(std::uint32_t id) {
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        if (descriptions()[i].id == id) return i;
    }
    return std::nullopt;
}

double PluginFace::to_plain(std::size_t index, double normalized) {
    return static_cast<double>(from_normalized(PARAMS[index], normalized));
}

// Differs from to_plain() in tidying float noise out of the value. Use it for display, since the
// result may be a nearby short decimal.
double PluginFace::shown_plain(std::size_t index, double normalized) {
    return static_cast<double>(tidy_plain(PARAMS[index], normalized));
}

double PluginFace::to_normalized(std::size_t index, double plain) {
    return ostrel::to_normalized(PARAMS[index], static_cast<float>(plain));
}

std::string PluginFace::param_text(std::size_t index, double normalized) {
    return value_text(PARAMS[index], normalized);
}

std::string PluginFace::shown_text(std::size_t index, double normalized) {
    return tidy_text(PARAMS[index], normalized);
}

std::optional<double> PluginFace::param_from_text(std::size_t index, std::string_view text) {
    return parse_text(PARAMS[index], text);
}

bool PluginFace::set_param(std::size_t index, double normalized) {
    return (*state_->plugin.params())[index].set_normalized(normalized);
}

void PluginFace::set_param_from_port(std::size_t index, double value) {
    // A switch's port is on for any value above 0, as LV2 reads a toggled
    // port; what is not finite stays that, and is then no value.
    const bool toggled = PARAMS[index].stepped() && std::isfinite(value);
    (*state_->plugin.params())[index].set_plain(toggled ? (value > 0.0 ? 1.0 : 0.0) : value);
}

// The offset replaces the previous one and does not add to it; sending 0 brings back the
// unmodulated value.
void PluginFace::modulate_param(std::size_t index, double offset) {
    (*state_->plugin.params())[index].set_modulation(offset);
}

double PluginFace::param_value(std::size_t index) const {
    // The unmodulated value: hosts keep modulation as an offset of their own.
    // A float answers the mapping of its plain value, the one fact the saved
    // state keeps, so a save and load round trip answers the same bits (and
    // a new instance answers exactly the default its info reports).
    const Param& p = (*state_->plugin.params())[index];
    return ostrel::to_normalized(p.info(), p.unmodulated_plain());
}

double PluginFace::param_plain(std::size_t index) const {
    return static_cast<double>((*state_->plugin.params())[index].unmodulated_plain());
}

bool PluginFace::next_edit(ParamEdit& edit) {
    // The same queue is handed to the editor in attach_editor().
    return state_->edits.pop(edit);
}

bool PluginFace::edit_to_default(std::size_t index) {
    if (index >= PARAM_COUNT) return false;
    State& s = *state_;
    Param& param = (*s.plugin.params())[index];
    const double normalized = ostrel::to_normalized(param.info(), param.info().default_value);
    param.set_normalized(normalized);
    const std::uint32_t id = param.host_id();
    s.edits.push({ParamEdit::Kind::Begin, id, 0.0});
    s.edits.push({ParamEdit::Kind::Value, id, normalized});
    s.edits.push({ParamEdit::Kind::End, id, 0.0});
    if (s.edits_waiting) s.edits_waiting();
    return true;
}

// ---- Saved state ----------------------------------------------------------------------------
bool PluginFace::save_state(const StateWriter& write) const {
    return write_state_blob(state_document(), write);
}

std::string PluginFace::state_document() const {
    return write_state_document(*state_->plugin.params());
}

LoadOutcome PluginFace::load_state(const StateReader& read) {
    const std::optional<std::string> document = read_state_blob(read);
    // Nothing has been touched yet when the blob cannot be read: parameters, editor and engine
    // stay as they were.
    if (!document) return {};
    return load_state_document(*document);
}

LoadOutcome PluginFace::load_saved_bytes(std::string_view bytes) {
    return load_state_document(document_in_blob(bytes).value_or(bytes));
}

LoadOutcome PluginFace::load_state_document(std::string_view document) {
    LoadOutcome outcome;
    PluginParams& params = *state_->plugin.params();
    const tarnwick::ui::WindowSize before = params.editor_state.size();
    if (!ostrel::load_state_document(document, params)) return outcome;
    outcome.applied = true;
    // (The latency does not change: it is announced only when activating.)
    // An open editor follows a restored size that differs, with the host's consent.
    const tarnwick::ui::WindowSize after = params.editor_state.size();
    if ((after.width != before.width || after.height != before.height) && editor_open() &&
        state_->ask_host_resize(editor_size())) {
        state_->editor->resize(after);
    }

    // A fresh engine for the loaded values, built and reset off the lock; the
    // audio thread waits at most for the swap.
    if (!state_->activated_once) return outcome;
    std::unique_ptr<Engine> engine =
        state_->plugin.build_engine(state_->channel_count, state_->sample_rate);
    outcome.engine_ready = engine != nullptr;
    if (!engine) return outcome;
    {
        tarnwick::dsp::ScopedFlushToZero ftz;
        (void)engine->reset();
    }
    state_->swap_engine(engine);
    return outcome;
}

// ---- Factory presets ---------------------------------------------------------------------------
std::size_t PluginFace::preset_count() {
    return FACTORY_PRESETS.size();
}

const FactoryPreset& PluginFace::preset(std::size_t index) {
    return FACTORY_PRESETS[index];
}

std::optional<std::size_t> PluginFace::preset_index(std::string_view key) {
    for (std::size_t i = 0; i < FACTORY_PRESETS.size(); ++i) {
        // Keys match exactly, letter case included.
        if (key == FACTORY_PRESETS[i].key) return i;
    }
    return std::nullopt;
}

std::string PluginFace::preset_document(std::size_t index) {
    PluginParams values;
    for (std::size_t i = 0; i < PARAM_COUNT; ++i)
        values[i].set_plain(FACTORY_PRESETS[index].values()[i]);
    return write_state_document(values, EditorField::Omitted);
}

std::string PluginFace::preset_state(std::size_t index) {
    std::string bytes;
    // The writer reports the full size each time, since appending to a string takes the whole
    // chunk or throws.
    write_state_blob(preset_document(index), [&bytes](const char* data, std::uint64_t size) {
        bytes.append(data, static_cast<std::size_t>(size));
        return static_cast<std::int64_t>(size);
    });
    return bytes;
}

LoadOutcome PluginFace::load_preset(std::size_t index) {
    // Takes the path of a saved state, so once the instance has been activated a preset also gets
    // a freshly built engine.
    return load_state_document(preset_document(index));
}

// ---- Faults ------------------------------------------------------------------------------------
bool PluginFace::report_fault(std::uint32_t fault) {
    return state_->faults.report(fault);
}

bool PluginFace::take_unannounced_faults() {
    return state_->faults.take_unannounced();
}

void PluginFace::log_new_faults(
    const std::function<void(std::uint32_t fault, const char* message)>& log) {
    // The audio code reports only fault numbers; the message is looked up here, when the log is
    // written.
    state_->faults.log_new([&log](std::uint32_t fault) { log(fault, fault_message(fault)); });
}

}  // namespace ostrel
