#include "vst3_plugin.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "tarnwick/vst3/context_menu.h"
#include "tarnwick/vst3/streams.h"
#include "tarnwick/vst3/strings.h"
#include "vst3_ids.h"
#include "vst3_view.h"

namespace ostrel::vst3 {
namespace {

using tarnwick::vst3::same_iid;

constexpr v3_speaker_arrangement STEREO = V3_SPEAKER_L | V3_SPEAKER_R;
constexpr v3_speaker_arrangement MONO = V3_SPEAKER_M;

/// The parameter index of a host id, or nothing.
std::optional<std::size_t> index_of(v3_param_id id) {
    return PluginFace::param_index(id);
}

}  // namespace

// ---- the interface tables -----------------------------------------------------------------
template <class InterfaceType>
struct Tables : tarnwick::vst3::UnknownFunctions<InterfaceType> {
    static Vst3Plugin& self(void* p) { return InterfaceType::of(p); }
    static v3_result V3_API initialize(void* p, v3_funknown** context) {
        return self(p).initialize(context);
    }
    static v3_result V3_API terminate(void* p) { return self(p).terminate(); }
};

const v3_component_cpp Vst3Plugin::COMPONENT = [] {
    using T = Tables<ComponentInterface>;
    v3_component_cpp t{};
    T::fill(t);
    t.base.initialize = &T::initialize;
    t.base.terminate = &T::terminate;
    // One component is processor and controller: there is no controller class.
    t.comp.get_controller_class_id = [](void*, v3_tuid) -> v3_result { return V3_NOT_IMPLEMENTED; };
    t.comp.set_io_mode = [](void*, std::int32_t) -> v3_result { return V3_NOT_IMPLEMENTED; };
    t.comp.get_bus_count = [](void* p, std::int32_t media, std::int32_t direction) {
        return T::self(p).bus_count(media, direction);
    };
    t.comp.get_bus_info = [](void* p, std::int32_t media, std::int32_t direction,
                             std::int32_t index, v3_bus_info* info) {
        return T::self(p).bus_info(media, direction, index, info);
    };
    t.comp.get_routing_info = [](void*, v3_routing_info*, v3_routing_info*) -> v3_result {
        return V3_NOT_IMPLEMENTED;
    };
    t.comp.activate_bus = [](void* p, std::int32_t media, std::int32_t direction,
                             std::int32_t index,
                             v3_bool) { return T::self(p).activate_bus(media, direction, index); };
    t.comp.set_active = [](void* p, v3_bool state) { return T::self(p).set_active(state != 0); };
    t.comp.set_state = [](void* p, v3_bstream** s) { return T::self(p).set_state(s); };
    t.comp.get_state = [](void* p, v3_bstream** s) { return T::self(p).get_state(s); };
    return t;
}();

const v3_audio_processor_cpp Vst3Plugin::PROCESSOR = [] {
    using T = Tables<ProcessorInterface>;
    v3_audio_processor_cpp t{};
    T::fill(t);
    t.proc.set_bus_arrangements = [](void* p, v3_speaker_arrangement* inputs, std::int32_t ni,
                                     v3_speaker_arrangement* outputs, std::int32_t no) {
        return T::self(p).set_bus_arrangements(inputs, ni, outputs, no);
    };
    t.proc.get_bus_arrangement = [](void* p, std::int32_t direction, std::int32_t index,
                                    v3_speaker_arrangement* arrangement) {
        return T::self(p).bus_arrangement(direction, index, arrangement);
    };
    t.proc.can_process_sample_size = [](void*, std::int32_t size) -> v3_result {
        return size == V3_SAMPLE_32 ? V3_OK : V3_FALSE;  // 32-bit only
    };
    t.proc.get_latency_samples = [](void*) { return PluginFace::latency(); };
    t.proc.setup_processing = [](void* p, v3_process_setup* setup) {
        return T::self(p).setup_processing(setup);
    };
    t.proc.set_processing = [](void* p, v3_bool state) {
        return T::self(p).set_processing(state != 0);
    };
    t.proc.process = [](void* p, v3_process_data* data) { return T::self(p).process(data); };
    t.proc.get_tail_samples = [](void* p) { return T::self(p).tail_samples(); };
    return t;
}();

const v3_process_context_requirements_cpp Vst3Plugin::CONTEXT_REQUIREMENTS = [] {
    using T = Tables<ContextRequirementsInterface>;
    v3_process_context_requirements_cpp t{};
    T::fill(t);
    // Nothing of the transport or the timeline is needed.
    t.req.get_process_context_requirements = [](void*) -> std::uint32_t { return 0; };
    return t;
}();

const v3_edit_controller_cpp Vst3Plugin::CONTROLLER = [] {
    using T = Tables<ControllerInterface>;
    v3_edit_controller_cpp t{};
    T::fill(t);
    t.base.initialize = &T::initialize;
    t.base.terminate = &T::terminate;
    // The component state is the controller's too: nothing more to read or keep.
    t.ctrl.set_component_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    t.ctrl.set_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    t.ctrl.get_state = [](void*, v3_bstream**) -> v3_result { return V3_OK; };
    t.ctrl.get_parameter_count = [](void*) {
        return static_cast<std::int32_t>(PluginFace::param_count());
    };
    t.ctrl.get_parameter_info = [](void* p, std::int32_t index, v3_param_info* info) {
        return T::self(p).parameter_info(index, info);
    };
    t.ctrl.get_parameter_string_for_value = [](void* p, v3_param_id id, double normalized,
                                               v3_str_128 text) {
        return T::self(p).value_text(id, normalized, text);
    };
    t.ctrl.get_parameter_value_for_string = [](void* p, v3_param_id id, std::int16_t* text,
                                               double* normalized) {
        return T::self(p).text_value(id, text, normalized);
    };
    t.ctrl.normalised_parameter_to_plain = [](void* p, v3_param_id id, double normalized) {
        return T::self(p).to_plain(id, normalized);
    };
    t.ctrl.plain_parameter_to_normalised = [](void* p, v3_param_id id, double plain) {
        return T::self(p).to_normalized(id, plain);
    };
    t.ctrl.get_parameter_normalised = [](void* p, v3_param_id id) {
        return T::self(p).normalized_value(id);
    };
    t.ctrl.set_parameter_normalised = [](void* p, v3_param_id id, double normalized) {
        return T::self(p).set_normalized_value(id, normalized);
    };
    t.ctrl.set_component_handler = [](void* p, v3_component_handler** handler) {
        return T::self(p).set_component_handler(handler);
    };
    t.ctrl.create_view = [](void* p, const char* name) { return T::self(p).create_view(name); };
    return t;
}();

// ---- object -----------------------------------------------------------------------------
Vst3Plugin::Vst3Plugin() : face_(&make_editor_session, [this] { send_edits(); }) {}

Vst3Plugin::~Vst3Plugin() {
    tarnwick::vst3::release(handler_);
}

void* Vst3Plugin::create(const v3_tuid iid) {
    auto* plugin = new (std::nothrow) Vst3Plugin();
    if (plugin == nullptr) return nullptr;
    void* obj = nullptr;
    plugin->query(iid, &obj);
    plugin->release();  // the query holds the one reference left, if any
    return obj;
}

v3_result Vst3Plugin::query(const v3_tuid iid, void** obj) {
    if (obj == nullptr) return V3_INVALID_ARG;
    *obj = nullptr;
    if (same_iid(iid, v3_funknown_iid) || same_iid(iid, v3_plugin_base_iid) ||
        same_iid(iid, v3_component_iid)) {
        *obj = component_.as_interface();
    } else if (same_iid(iid, v3_audio_processor_iid)) {
        *obj = processor_.as_interface();
    } else if (same_iid(iid, v3_edit_controller_iid)) {
        *obj = controller_.as_interface();
    } else if (same_iid(iid, v3_process_context_requirements_iid)) {
        *obj = context_requirements_.as_interface();
    } else {
        return V3_NO_INTERFACE;
    }
    add_ref();
    return V3_OK;
}

std::uint32_t Vst3Plugin::release() {
    const std::uint32_t left = refs_.release();
    if (left == 0) delete this;
    return left;
}

v3_result Vst3Plugin::initialize(v3_funknown**) {
    return V3_OK;
}

v3_result Vst3Plugin::terminate() {
    log_faults();
    if (view_ != nullptr) view_->detach_from_plugin();
    view_ = nullptr;
    set_component_handler(nullptr);
    return V3_OK;
}

// ---- buses ------------------------------------------------------------------------------
std::int32_t Vst3Plugin::bus_count(std::int32_t media, std::int32_t direction) const {
    return media == V3_AUDIO && (direction == V3_INPUT || direction == V3_OUTPUT) ? 1 : 0;
}

v3_result Vst3Plugin::bus_info(std::int32_t media, std::int32_t direction, std::int32_t index,
                               v3_bus_info* info) const {
    if (info == nullptr || media != V3_AUDIO || index != 0 ||
        (direction != V3_INPUT && direction != V3_OUTPUT)) {
        return V3_INVALID_ARG;
    }
    *info = v3_bus_info{};
    info->media_type = V3_AUDIO;
    info->direction = direction;
    info->channel_count = static_cast<std::int32_t>(channels_);
    tarnwick::vst3::to_utf16(direction == V3_INPUT ? "Input" : "Output", info->bus_name, 128);
    info->bus_type = V3_MAIN;
    info->flags = V3_DEFAULT_ACTIVE;
    return V3_OK;
}

v3_result Vst3Plugin::activate_bus(std::int32_t media, std::int32_t direction,
                                   std::int32_t index) const {
    return bus_count(media, direction) > index && index >= 0 ? V3_OK : V3_INVALID_ARG;
}

v3_result Vst3Plugin::set_bus_arrangements(const v3_speaker_arrangement* inputs,
                                           std::int32_t input_count,
                                           const v3_speaker_arrangement* outputs,
                                           std::int32_t output_count) {
    // One bus each way, of channels the plug-in takes; fixed while active.
    const auto channels = [](v3_speaker_arrangement a) -> std::uint32_t {
        return a == STEREO ? 2 : a == MONO ? 1 : 0;
    };
    if (active_ || input_count != 1 || output_count != 1 || inputs == nullptr ||
        outputs == nullptr ||
        !PluginFace::accepts_channels(channels(inputs[0]), channels(outputs[0]))) {
        return V3_FALSE;
    }
    channels_ = inputs[0] == MONO ? 1 : 2;
    return V3_OK;
}

v3_result Vst3Plugin::bus_arrangement(std::int32_t direction, std::int32_t index,
                                      v3_speaker_arrangement* arrangement) const {
    if (arrangement == nullptr || index != 0 || (direction != V3_INPUT && direction != V3_OUTPUT))
        return V3_INVALID_ARG;
    *arrangement = channels_ == 1 ? MONO : STEREO;
    return V3_OK;
}

// ---- processing -------------------------------------------------------------------------
v3_result Vst3Plugin::setup_processing(const v3_process_setup* setup) {
    if (setup == nullptr) return V3_INVALID_ARG;
    // A rate the engine cannot run at is refused here, where hosts expect it.
    if (active_ || setup->symbolic_sample_size != V3_SAMPLE_32 || setup->max_block_size < 0 ||
        !PluginFace::accepts_rate(setup->sample_rate)) {
        return V3_FALSE;
    }
    sample_rate_ = setup->sample_rate;
    max_block_ = setup->max_block_size;
    face_.set_offline(setup->process_mode == V3_OFFLINE);
    return V3_OK;
}

v3_result Vst3Plugin::set_active(bool active) {
    log_faults();
    if (active == active_) return V3_OK;
    if (active) {
        if (!face_.activate(channels_, sample_rate_, static_cast<std::uint32_t>(max_block_)))
            return V3_FALSE;
    } else {
        processing_.store(false);
        face_.deactivate();
    }
    active_ = active;
    return V3_OK;
}

v3_result Vst3Plugin::set_processing(bool processing) {
    if (processing && !active_) return V3_FALSE;
    if (processing && !processing_.load()) face_.start_processing();
    if (!processing) face_.stop_processing();
    processing_.store(processing);
    return V3_OK;
}

void Vst3Plugin::apply_parameter_changes(v3_param_changes** changes) {
    if (changes == nullptr) return;
    const std::int32_t count = v3_cpp_obj(changes)->get_param_count(changes);
    for (std::int32_t i = 0; i < count; ++i) {
        v3_param_value_queue** queue = v3_cpp_obj(changes)->get_param_data(changes, i);
        if (queue == nullptr) continue;
        const auto index = index_of(v3_cpp_obj(queue)->get_param_id(queue));
        if (!index) continue;
        // Every point in order, at the start of the block, as the face takes them.
        const std::int32_t points = v3_cpp_obj(queue)->get_point_count(queue);
        for (std::int32_t point = 0; point < points; ++point) {
            std::int32_t offset = 0;
            double value = 0.0;
            if (v3_cpp_obj(queue)->get_point(queue, point, &offset, &value) == V3_OK)
                face_.set_param(*index, value);
        }
    }
}

namespace {

/// A refused block: silence in every output the host gave, in either sample size.
void refuse(const v3_process_data& data) {
    if (data.outputs == nullptr || data.nframes <= 0) return;
    const auto frames = static_cast<std::size_t>(data.nframes);
    for (std::int32_t b = 0; b < data.num_output_buses; ++b) {
        const v3_audio_bus_buffers& bus = data.outputs[b];
        for (std::int32_t c = 0; c < bus.num_channels; ++c) {
            if (data.symbolic_sample_size == V3_SAMPLE_64) {
                if (bus.channel_buffers_64 != nullptr && bus.channel_buffers_64[c] != nullptr)
                    std::fill_n(bus.channel_buffers_64[c], frames, 0.0);
            } else if (bus.channel_buffers_32 != nullptr && bus.channel_buffers_32[c] != nullptr) {
                std::fill_n(bus.channel_buffers_32[c], frames, 0.0f);
            }
        }
    }
}

}  // namespace

v3_result Vst3Plugin::process(v3_process_data* data) {
    if (data == nullptr || data->nframes < 0) return V3_INVALID_ARG;
    if (!active_) {
        refuse(*data);
        return V3_NOT_INITIALIZED;
    }
    if (data->symbolic_sample_size != V3_SAMPLE_32) {  // 64-bit refused
        refuse(*data);
        return V3_INVALID_ARG;
    }
    apply_parameter_changes(data->input_params);
    // A block without frames only delivers parameter changes.
    if (data->nframes == 0) return V3_OK;

    const v3_audio_bus_buffers* in =
        data->num_input_buses > 0 && data->inputs != nullptr ? data->inputs : nullptr;
    v3_audio_bus_buffers* out =
        data->num_output_buses > 0 && data->outputs != nullptr ? data->outputs : nullptr;
    const auto channels = [](const v3_audio_bus_buffers* bus) {
        return bus != nullptr ? static_cast<std::uint32_t>(std::max(bus->num_channels, 0)) : 0u;
    };
    const HostBuffers buffers{in != nullptr ? in->channel_buffers_32 : nullptr, channels(in),
                              out != nullptr ? out->channel_buffers_32 : nullptr, channels(out),
                              static_cast<std::uint32_t>(data->nframes)};
    const ProcessStatus status = face_.process(buffers);
    if (status == ProcessStatus::Refused) return V3_INVALID_ARG;
    if (out != nullptr) out->channel_silence_bitset = 0;
    return V3_OK;
}

void Vst3Plugin::log_faults() {
    // VST3 gives a plug-in no log of the host's: the process's error output.
    face_.log_new_faults([](std::uint32_t, const char* message) {
        if (message != nullptr) {
            std::fputs(message, stderr);
            std::fputc('\n', stderr);
        }
    });
}

std::uint32_t Vst3Plugin::tail_samples() const {
    return face_.tail();
}

// ---- state ------------------------------------------------------------------------------
v3_result Vst3Plugin::get_state(v3_bstream** stream) {
    log_faults();
    if (stream == nullptr) return V3_INVALID_ARG;
    const bool saved = face_.save_state([stream](const char* data, std::uint64_t size) {
        return tarnwick::vst3::write_stream(stream, data, size);
    });
    return saved ? V3_OK : V3_FALSE;
}

v3_result Vst3Plugin::set_state(v3_bstream** stream) {
    if (stream == nullptr) return V3_INVALID_ARG;
    const LoadOutcome loaded = face_.load_state([stream](char* data, std::uint64_t size) {
        return tarnwick::vst3::read_stream(stream, data, size);
    });
    if (!loaded.applied) return V3_FALSE;  // damaged: nothing changed
    // No restart request from in here: the host reads the values again after
    // setState and setComponentState, and a request made during its preset
    // load deadlocks Ardour 7 (it holds the lock the request takes).
    return loaded.engine_ready ? V3_OK : V3_FALSE;
}

// ---- parameters -------------------------------------------------------------------------
v3_result Vst3Plugin::parameter_info(std::int32_t index, v3_param_info* info) const {
    if (info == nullptr || index < 0 ||
        static_cast<std::size_t>(index) >= PluginFace::param_count())
        return V3_INVALID_ARG;
    const ParamDescription& param = PluginFace::param(static_cast<std::size_t>(index));
    *info = v3_param_info{};
    info->param_id = param.id;
    tarnwick::vst3::to_utf16(std::string(param.name), info->title, 128);
    tarnwick::vst3::to_utf16(std::string(param.name), info->short_title, 128);
    tarnwick::vst3::to_utf16(std::string(param.unit), info->units, 128);
    info->step_count = param.stepped ? 1 : 0;
    info->default_normalised_value = param.default_normalized;
    info->unit_id = 0;  // the root unit
    info->flags = (param.automatable ? V3_PARAM_CAN_AUTOMATE : 0) |
                  (param.is_bypass ? V3_PARAM_IS_BYPASS : 0);
    return V3_OK;
}

v3_result Vst3Plugin::value_text(v3_param_id id, double normalized, std::int16_t* text) const {
    const auto index = index_of(id);
    if (!index || text == nullptr) return V3_INVALID_ARG;
    tarnwick::vst3::to_utf16(PluginFace::shown_text(*index, normalized), text, 128);
    return V3_OK;
}

v3_result Vst3Plugin::text_value(v3_param_id id, const std::int16_t* text,
                                 double* normalized) const {
    const auto index = index_of(id);
    if (!index || text == nullptr || normalized == nullptr) return V3_INVALID_ARG;
    const auto value = PluginFace::param_from_text(*index, tarnwick::vst3::from_utf16(text));
    if (!value) return V3_FALSE;
    *normalized = *value;
    return V3_OK;
}

double Vst3Plugin::to_plain(v3_param_id id, double normalized) const {
    const auto index = index_of(id);
    return index ? PluginFace::shown_plain(*index, normalized) : normalized;
}

double Vst3Plugin::to_normalized(v3_param_id id, double plain) const {
    const auto index = index_of(id);
    return index ? PluginFace::to_normalized(*index, plain) : 0.0;
}

double Vst3Plugin::normalized_value(v3_param_id id) const {
    const auto index = index_of(id);
    return index ? face_.param_value(*index) : 0.0;
}

v3_result Vst3Plugin::set_normalized_value(v3_param_id id, double normalized) {
    const auto index = index_of(id);
    if (!index || !face_.set_param(*index, normalized)) return V3_INVALID_ARG;
    return V3_OK;
}

v3_result Vst3Plugin::set_component_handler(v3_component_handler** handler) {
    if (handler == handler_) return V3_OK;
    tarnwick::vst3::add_ref(handler);
    tarnwick::vst3::release(handler_);
    handler_ = handler;
    return V3_OK;
}

void Vst3Plugin::send_edits() {
    ParamEdit edit{};
    while (face_.next_edit(edit)) {
        if (handler_ == nullptr) continue;
        auto* h = v3_cpp_obj(handler_);
        switch (edit.kind) {
            case ParamEdit::Kind::Begin:
                h->begin_edit(handler_, edit.param_id);
                break;
            case ParamEdit::Kind::Value:
                h->perform_edit(handler_, edit.param_id, edit.value);
                break;
            case ParamEdit::Kind::End:
                h->end_edit(handler_, edit.param_id);
                break;
        }
    }
}

void Vst3Plugin::mark_dirty() {
    auto** handler2 =
        tarnwick::vst3::query<v3_component_handler2>(handler_, v3_component_handler2_iid);
    if (handler2 == nullptr) return;
    v3_cpp_obj(handler2)->set_dirty(handler2, 1);
    tarnwick::vst3::release(handler2);
}

bool Vst3Plugin::show_host_menu(v3_plugin_view** view, v3_param_id param, int x, int y) {
    auto** handler3 =
        tarnwick::vst3::query<v3_component_handler3>(handler_, v3_component_handler3_iid);
    if (handler3 == nullptr) return false;
    v3_context_menu** menu = v3_cpp_obj(handler3)->create_context_menu(handler3, view, &param);
    tarnwick::vst3::release(handler3);
    if (menu == nullptr) return false;
    // The host may run the menu's own event loop, and remove the plug-in in
    // it: only locals from here on.
    v3_cpp_obj(menu)->popup(menu, x, y);
    tarnwick::vst3::release(menu);
    return true;
}

// ---- editor -----------------------------------------------------------------------------
v3_plugin_view** Vst3Plugin::create_view(const char* name) {
    if (name == nullptr || std::string(name) != "editor" || view_ != nullptr) return nullptr;
    view_ = View::create(*this);
    return view_ != nullptr ? view_->as_interface() : nullptr;
}

void Vst3Plugin::view_closed(View* view) {
    if (view_ == view) view_ = nullptr;
}

}  // namespace ostrel::vst3
