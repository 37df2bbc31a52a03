#include "vst3_loader.h"

#include "tarnwick/vst3/context_menu.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shared_library.h"
#include "switch_text.h"
#include "tarnwick/paths/utf8_path.h"
#include "tarnwick/vst3/com.h"
#include "tarnwick/vst3/preset_file.h"
#include "tarnwick/vst3/strings.h"

namespace tarnwick::host {
namespace {

using tarnwick::vst3::same_iid;

// The bundle's folder for this host's processor, as VST3 names them.
#ifdef _WIN32
constexpr const char* ARCH_DIR = "x86_64-win";
constexpr const char* BINARY_SUFFIX = ".vst3";
#elif defined(__aarch64__)
constexpr const char* ARCH_DIR = "aarch64-linux";
constexpr const char* BINARY_SUFFIX = ".so";
#else
constexpr const char* ARCH_DIR = "x86_64-linux";
constexpr const char* BINARY_SUFFIX = ".so";
#endif

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

/// The unknown part of a host object of ours that lives as long as the
/// plug-in may use it: no counting.
template <class Owner, class Table>
void fill_unknown(Table& t, const v3_tuid own_iid) {
    static const std::uint8_t* iid = own_iid;
    t.query_interface = [](void* self, const v3_tuid wanted, void** obj) -> v3_result {
        if (same_iid(wanted, v3_funknown_iid) || same_iid(wanted, iid)) {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    };
    t.ref = [](void*) -> std::uint32_t { return 1; };
    t.unref = [](void*) -> std::uint32_t { return 1; };
}

// ---- a memory stream ---------------------------------------------------------------
struct MemoryStream {
    const void* table;
    std::vector<std::uint8_t> bytes;
    std::int64_t at = 0;
};

struct MemoryStreamTable {
    v3_funknown unknown;
    v3_bstream stream;
};

const MemoryStreamTable STREAM_TABLE = [] {
    MemoryStreamTable t{};
    static const std::uint8_t* iid = v3_bstream_iid;
    t.unknown.query_interface = [](void* self, const v3_tuid wanted, void** obj) -> v3_result {
        if (same_iid(wanted, v3_funknown_iid) || same_iid(wanted, iid)) {
            *obj = self;
            return V3_OK;
        }
        *obj = nullptr;
        return V3_NO_INTERFACE;
    };
    t.unknown.ref = [](void*) -> std::uint32_t { return 1; };
    t.unknown.unref = [](void*) -> std::uint32_t { return 1; };
    t.stream.read = [](void* self, void* buffer, std::int32_t n, std::int32_t* got) -> v3_result {
        auto& s = *static_cast<MemoryStream*>(self);
        const auto left = static_cast<std::int64_t>(s.bytes.size()) - s.at;
        const auto count = static_cast<std::int32_t>(std::clamp<std::int64_t>(left, 0, n));
        if (count > 0) std::memcpy(buffer, s.bytes.data() + s.at, static_cast<std::size_t>(count));
        s.at += count;
        if (got != nullptr) *got = count;
        return V3_OK;
    };
    t.stream.write = [](void* self, void* buffer, std::int32_t n,
                        std::int32_t* written) -> v3_result {
        auto& s = *static_cast<MemoryStream*>(self);
        if (n < 0) return V3_INVALID_ARG;
        const auto end = static_cast<std::size_t>(s.at) + static_cast<std::size_t>(n);
        if (s.bytes.size() < end) s.bytes.resize(end);
        std::memcpy(s.bytes.data() + s.at, buffer, static_cast<std::size_t>(n));
        s.at += n;
        if (written != nullptr) *written = n;
        return V3_OK;
    };
    t.stream.seek = [](void* self, std::int64_t pos, std::int32_t mode,
                       std::int64_t* result) -> v3_result {
        auto& s = *static_cast<MemoryStream*>(self);
        const std::int64_t base = mode == V3_SEEK_SET   ? 0
                                  : mode == V3_SEEK_CUR ? s.at
                                                        : static_cast<std::int64_t>(s.bytes.size());
        if (base + pos < 0) return V3_INVALID_ARG;
        s.at = base + pos;
        if (result != nullptr) *result = s.at;
        return V3_OK;
    };
    t.stream.tell = [](void* self, std::int64_t* pos) -> v3_result {
        if (pos != nullptr) *pos = static_cast<MemoryStream*>(self)->at;
        return V3_OK;
    };
    return t;
}();

v3_bstream** stream_interface(MemoryStream& s) {
    s.table = &STREAM_TABLE;
    return reinterpret_cast<v3_bstream**>(&s);
}

// ---- parameter changes for one block -------------------------------------------------
constexpr std::size_t MAX_QUEUES = 64;
constexpr std::size_t MAX_POINTS = 8;

struct ValueQueue {
    const v3_param_value_queue_cpp* table;
    v3_param_id id = 0;
    std::int32_t points = 0;
    std::int32_t offsets[MAX_POINTS] = {};
    double values[MAX_POINTS] = {};
};

struct Changes {
    const v3_param_changes_cpp* table;
    ValueQueue queues[MAX_QUEUES];
    std::int32_t count = 0;
};

const v3_param_value_queue_cpp QUEUE_TABLE = [] {
    v3_param_value_queue_cpp t{};
    fill_unknown<ValueQueue>(t, v3_param_value_queue_iid);
    t.queue.get_param_id = [](void* self) { return static_cast<ValueQueue*>(self)->id; };
    t.queue.get_point_count = [](void* self) { return static_cast<ValueQueue*>(self)->points; };
    t.queue.get_point = [](void* self, std::int32_t index, std::int32_t* offset,
                           double* value) -> v3_result {
        const auto& q = *static_cast<ValueQueue*>(self);
        if (index < 0 || index >= q.points) return V3_INVALID_ARG;
        *offset = q.offsets[index];
        *value = q.values[index];
        return V3_OK;
    };
    t.queue.add_point = [](void*, std::int32_t, double, std::int32_t*) -> v3_result {
        return V3_FALSE;
    };
    return t;
}();

const v3_param_changes_cpp CHANGES_TABLE = [] {
    v3_param_changes_cpp t{};
    fill_unknown<Changes>(t, v3_param_changes_iid);
    t.changes.get_param_count = [](void* self) { return static_cast<Changes*>(self)->count; };
    t.changes.get_param_data = [](void* self, std::int32_t index) -> v3_param_value_queue** {
        auto& c = *static_cast<Changes*>(self);
        if (index < 0 || index >= c.count) return nullptr;
        return reinterpret_cast<v3_param_value_queue**>(&c.queues[index]);
    };
    // The host's output list: edits from the plug-in's processor are not collected.
    t.changes.add_param_data = [](void*, v3_param_id*, std::int32_t*) -> v3_param_value_queue** {
        return nullptr;
    };
    return t;
}();

}  // namespace

// ---- the host's side: component handler and its menu ----------------------------------
/// One more interface of the host object: a table and the way back to it.
struct HostFacet {
    const void* table;
    HostedVst3::Host* host;
};

struct HostedVst3::Host {
    const void* table;  ///< the component handler's functions
    HostedVst3* effect;
    Changes pending{&CHANGES_TABLE, {}, 0};
    Changes empty{&CHANGES_TABLE, {}, 0};
    HostFacet handler3{nullptr, this};  ///< IComponentHandler3
    HostFacet menu{nullptr, this};      ///< the one IContextMenu it makes
    v3_param_id menu_param = 0;
    bool menu_for_param = false;
};

namespace {

HostedVst3& effect_of(void* self);

struct HandlerTable : v3_funknown {
    v3_component_handler handler;
};
struct Handler3Table : v3_funknown {
    v3_component_handler3 handler3;
};
struct MenuTable : v3_funknown {
    v3_context_menu menu;
};

HostedVst3::Host& host_of_facet(void* self) {
    return *static_cast<HostFacet*>(self)->host;
}

/// Every interface of the host object answers for all of them.
v3_result query_host(HostedVst3::Host& host, void* self, const v3_tuid wanted, void** obj) {
    if (same_iid(wanted, v3_funknown_iid) || same_iid(wanted, v3_component_handler_iid)) {
        *obj = &host;
        return V3_OK;
    }
    if (same_iid(wanted, v3_component_handler3_iid) && host.effect->offer_context_menu) {
        *obj = &host.handler3;
        return V3_OK;
    }
    if (same_iid(wanted, v3_context_menu_iid) && self == &host.menu) {
        *obj = &host.menu;
        return V3_OK;
    }
    *obj = nullptr;
    return V3_NO_INTERFACE;
}

const MenuTable MENU_TABLE = [] {
    MenuTable t{};
    t.query_interface = [](void* self, const v3_tuid wanted, void** obj) {
        return query_host(host_of_facet(self), self, wanted, obj);
    };
    t.ref = [](void*) -> std::uint32_t { return 1; };
    t.unref = [](void*) -> std::uint32_t { return 1; };
    t.menu.get_item_count = [](void*) -> std::int32_t { return 0; };
    t.menu.get_item = [](void*, std::int32_t, v3_context_menu_item*, void**) -> v3_result {
        return V3_INVALID_ARG;
    };
    t.menu.add_item = [](void*, const v3_context_menu_item*, void*) -> v3_result { return V3_OK; };
    t.menu.remove_item = [](void*, const v3_context_menu_item*, void*) -> v3_result {
        return V3_OK;
    };
    t.menu.popup = [](void* self, std::int32_t x, std::int32_t y) -> v3_result {
        HostedVst3::Host& host = host_of_facet(self);
        host.effect->menu_requests.push_back({host.menu_param, host.menu_for_param, x, y});
        return V3_OK;
    };
    return t;
}();

const Handler3Table HANDLER3_TABLE = [] {
    Handler3Table t{};
    t.query_interface = [](void* self, const v3_tuid wanted, void** obj) {
        return query_host(host_of_facet(self), self, wanted, obj);
    };
    t.ref = [](void*) -> std::uint32_t { return 1; };
    t.unref = [](void*) -> std::uint32_t { return 1; };
    t.handler3.create_context_menu = [](void* self, v3_plugin_view**,
                                        const v3_param_id* param) -> v3_context_menu** {
        HostedVst3::Host& host = host_of_facet(self);
        host.menu_for_param = param != nullptr;
        host.menu_param = param != nullptr ? *param : 0;
        return reinterpret_cast<v3_context_menu**>(&host.menu);
    };
    return t;
}();

const HandlerTable HANDLER_TABLE = [] {
    HandlerTable t{};
    fill_unknown<HostedVst3::Host>(t, v3_component_handler_iid);
    t.query_interface = [](void* self, const v3_tuid wanted, void** obj) {
        return query_host(*static_cast<HostedVst3::Host*>(self), self, wanted, obj);
    };
    t.handler.begin_edit = [](void* self, v3_param_id id) -> v3_result {
        effect_of(self).edits.push_back({Vst3Edit::Kind::Begin, id, 0.0});
        return V3_OK;
    };
    t.handler.perform_edit = [](void* self, v3_param_id id, double value) -> v3_result {
        effect_of(self).edits.push_back({Vst3Edit::Kind::Perform, id, value});
        return V3_OK;
    };
    t.handler.end_edit = [](void* self, v3_param_id id) -> v3_result {
        effect_of(self).edits.push_back({Vst3Edit::Kind::End, id, 0.0});
        return V3_OK;
    };
    t.handler.restart_component = [](void* self, std::int32_t flags) -> v3_result {
        effect_of(self).restarts.push_back(flags);
        return V3_OK;
    };
    return t;
}();

}  // namespace

// ---- module ---------------------------------------------------------------------------------
std::unique_ptr<Vst3Module> Vst3Module::open(const std::string& bundle, std::string& error) {
    namespace fs = std::filesystem;
    const fs::path root = tarnwick::paths::from_utf8(bundle);
    const std::string name = tarnwick::paths::to_utf8(root.stem());
    const fs::path binary =
        root / "Contents" / ARCH_DIR / tarnwick::paths::from_utf8(name + BINARY_SUFFIX);
    std::unique_ptr<Vst3Module> module(new Vst3Module());
    module->binary_ = tarnwick::paths::to_utf8(binary);
    std::string why;
    module->handle_ = load_module(module->binary_, why);
    if (module->handle_ == nullptr) {
        error = "cannot load " + module->binary_ + ": " + why;
        return nullptr;
    }
#ifdef _WIN32
    using Entry = bool (*)();
    if (auto entry = reinterpret_cast<Entry>(find_symbol(module->handle_, "InitDll"));
        entry != nullptr && !entry()) {
#else
    using Entry = bool (*)(void*);
    if (auto entry = reinterpret_cast<Entry>(find_symbol(module->handle_, "ModuleEntry"));
        entry != nullptr && !entry(module->handle_)) {
#endif
        error = bundle + ": the module entry failed";
        return nullptr;
    }
    using GetFactory = v3_plugin_factory** (*)();
    auto get = reinterpret_cast<GetFactory>(find_symbol(module->handle_, "GetPluginFactory"));
    if (get == nullptr || (module->factory_ = get()) == nullptr) {
        error = bundle + " is not a VST3 plug-in (no factory)";
        return nullptr;
    }
    return module;
}

Vst3Module::~Vst3Module() {
    if (factory_ != nullptr) tarnwick::vst3::release(factory_);
    if (handle_ == nullptr) return;
#ifdef _WIN32
    if (auto exit = reinterpret_cast<bool (*)()>(find_symbol(handle_, "ExitDll"))) exit();
#else
    if (auto exit = reinterpret_cast<bool (*)()>(find_symbol(handle_, "ModuleExit"))) exit();
#endif
    unload_module(handle_);
}

// ---- effect -----------------------------------------------------------------------------------
namespace {

HostedVst3& effect_of(void* self) {
    return *static_cast<HostedVst3::Host*>(self)->effect;
}

}  // namespace

HostedVst3::HostedVst3() : host_(std::make_unique<Host>()) {
    host_->table = &HANDLER_TABLE;
    host_->effect = this;
    host_->handler3.table = &HANDLER3_TABLE;
    host_->menu.table = &MENU_TABLE;
}

std::unique_ptr<HostedVst3> HostedVst3::create(const Vst3Module& module, std::string& error) {
    v3_plugin_factory** factory = module.factory();
    auto** factory2 = tarnwick::vst3::query<v3_plugin_factory_2>(factory, v3_plugin_factory_2_iid);
    std::unique_ptr<HostedVst3> e(new HostedVst3());
    const std::int32_t classes = v3_cpp_obj(factory)->num_classes(factory);
    bool found = false;
    for (std::int32_t i = 0; i < classes && !found; ++i) {
        v3_class_info info{};
        if (v3_cpp_obj(factory)->get_class_info(factory, i, &info) != V3_OK) continue;
        if (std::strcmp(info.category, "Audio Module Class") != 0) continue;
        if (factory2 != nullptr)
            v3_cpp_obj(factory2)->get_class_info_2(factory2, i, &e->class_info_);
        std::memcpy(e->class_info_.class_id, info.class_id, sizeof(v3_tuid));
        std::memcpy(e->class_info_.name, info.name, sizeof info.name);
        found = true;
    }
    tarnwick::vst3::release(factory2);
    if (!found) {
        error = module.binary() + " offers no audio effect";
        return nullptr;
    }
    void* component = nullptr;
    if (v3_cpp_obj(factory)->create_instance(factory, e->class_info_.class_id, v3_component_iid,
                                             &component) != V3_OK ||
        component == nullptr) {
        error = "the factory could not create " + std::string(e->class_info_.name);
        return nullptr;
    }
    e->component_ = static_cast<v3_component**>(component);
    if (v3_cpp_obj_initialize(e->component_, nullptr) != V3_OK) {
        error = std::string(e->class_info_.name) + " failed to initialise";
        return nullptr;
    }
    e->processor_ =
        tarnwick::vst3::query<v3_audio_processor>(e->component_, v3_audio_processor_iid);
    // One component may be its own controller; otherwise the factory makes it.
    e->controller_ =
        tarnwick::vst3::query<v3_edit_controller>(e->component_, v3_edit_controller_iid);
    if (e->controller_ == nullptr) {
        v3_tuid controller_id{};
        void* controller = nullptr;
        if (v3_cpp_obj(e->component_)->get_controller_class_id(e->component_, controller_id) ==
                V3_OK &&
            v3_cpp_obj(factory)->create_instance(factory, controller_id, v3_edit_controller_iid,
                                                 &controller) == V3_OK) {
            e->controller_ = static_cast<v3_edit_controller**>(controller);
            e->separate_controller_ = true;
            v3_cpp_obj_initialize(e->controller_, nullptr);
        }
    }
    if (e->processor_ == nullptr || e->controller_ == nullptr) {
        error = std::string(e->class_info_.name) + " has no audio processor or controller";
        return nullptr;
    }
    v3_cpp_obj(e->controller_)
        ->set_component_handler(e->controller_,
                                reinterpret_cast<v3_component_handler**>(e->host_.get()));
    return e;
}

HostedVst3::~HostedVst3() {
    if (active_) deactivate();
    if (controller_ != nullptr) {
        v3_cpp_obj(controller_)->set_component_handler(controller_, nullptr);
        if (separate_controller_) v3_cpp_obj_terminate(controller_);
        tarnwick::vst3::release(controller_);
    }
    tarnwick::vst3::release(processor_);
    if (component_ != nullptr) {
        v3_cpp_obj_terminate(component_);
        tarnwick::vst3::release(component_);
    }
}

std::int32_t HostedVst3::param_count() const {
    return v3_cpp_obj(controller_)->get_parameter_count(controller_);
}

std::optional<v3_param_info> HostedVst3::param_info(std::int32_t index) const {
    v3_param_info info{};
    if (v3_cpp_obj(controller_)->get_parameter_info(controller_, index, &info) != V3_OK)
        return std::nullopt;
    return info;
}

std::optional<v3_param_id> HostedVst3::find_param(const std::string& key) const {
    const std::string wanted = lower(key);
    for (std::int32_t i = 0; i < param_count(); ++i) {
        const auto info = param_info(i);
        if (!info) continue;
        if (lower(tarnwick::vst3::from_utf16(info->title)) == wanted ||
            std::to_string(info->param_id) == key) {
            return info->param_id;
        }
    }
    return std::nullopt;
}

bool HostedVst3::is_switch(v3_param_id id) const {
    for (std::int32_t i = 0; i < param_count(); ++i) {
        const auto info = param_info(i);
        if (info && info->param_id == id) return info->step_count == 1;
    }
    return false;
}

bool HostedVst3::set_text(const std::string& name, const std::string& text, std::string& error) {
    const auto id = find_param(name);
    if (!id) {
        error = "unknown parameter " + name;
        return false;
    }
    const bool is_switch_param = is_switch(*id);
    const std::optional<double> value =
        is_switch_param ? switch_value(name, text, error) : text_value(*id, text);
    if (!value) {
        if (!is_switch_param) error = "the plug-in refused the value \"" + text + "\" for " + name;
        return false;
    }
    queue(*id, *value);
    return true;
}

std::string HostedVst3::value_text(v3_param_id id, double normalized) const {
    v3_str_128 text{};
    if (v3_cpp_obj(controller_)
            ->get_parameter_string_for_value(controller_, id, normalized, text) != V3_OK) {
        return {};
    }
    return tarnwick::vst3::from_utf16(text);
}

std::optional<double> HostedVst3::text_value(v3_param_id id, const std::string& text) const {
    v3_str_128 wide{};
    tarnwick::vst3::to_utf16(text, wide, 128);
    double value = 0.0;
    if (v3_cpp_obj(controller_)->get_parameter_value_for_string(controller_, id, wide, &value) !=
        V3_OK) {
        return std::nullopt;
    }
    return value;
}

double HostedVst3::normalized(v3_param_id id) const {
    return v3_cpp_obj(controller_)->get_parameter_normalised(controller_, id);
}

void HostedVst3::queue(v3_param_id id, double normalized) {
    queue_points(id, {{0, normalized}});
    v3_cpp_obj(controller_)->set_parameter_normalised(controller_, id, normalized);
}

void HostedVst3::queue_points(v3_param_id id,
                              const std::vector<std::pair<std::int32_t, double>>& points) {
    Changes& c = host_->pending;
    ValueQueue* q = nullptr;
    for (std::int32_t i = 0; i < c.count && q == nullptr; ++i) {
        if (c.queues[i].id == id) q = &c.queues[i];
    }
    if (q == nullptr) {
        if (c.count >= static_cast<std::int32_t>(MAX_QUEUES)) return;
        q = &c.queues[c.count++];
    }
    *q = ValueQueue{&QUEUE_TABLE, id};
    for (const auto& [offset, value] : points) {
        if (q->points >= static_cast<std::int32_t>(MAX_POINTS)) break;
        q->offsets[q->points] = offset;
        q->values[q->points++] = value;
    }
}

bool HostedVst3::set_channels(std::uint32_t channels) {
    v3_speaker_arrangement arrangement = channels == 1
                                             ? v3_speaker_arrangement{V3_SPEAKER_M}
                                             : v3_speaker_arrangement{V3_SPEAKER_L | V3_SPEAKER_R};
    v3_speaker_arrangement in = arrangement, out = arrangement;
    if (v3_cpp_obj(processor_)->set_bus_arrangements(processor_, &in, 1, &out, 1) != V3_OK)
        return false;
    channels_ = channels;
    return true;
}

bool HostedVst3::activate(double sample_rate, std::uint32_t max_frames, bool offline) {
    v3_process_setup setup{offline ? V3_OFFLINE : V3_REALTIME, V3_SAMPLE_32,
                           static_cast<std::int32_t>(max_frames), sample_rate};
    if (v3_cpp_obj(processor_)->setup_processing(processor_, &setup) != V3_OK) return false;
    if (v3_cpp_obj(component_)->set_active(component_, 1) != V3_OK) return false;
    v3_cpp_obj(processor_)->set_processing(processor_, 1);
    sample_rate_ = sample_rate;
    active_ = true;
    return true;
}

void HostedVst3::deactivate() {
    v3_cpp_obj(processor_)->set_processing(processor_, 0);
    v3_cpp_obj(component_)->set_active(component_, 0);
    active_ = false;
}

std::uint32_t HostedVst3::latency() const {
    return v3_cpp_obj(processor_)->get_latency_samples(processor_);
}

std::uint32_t HostedVst3::tail() const {
    return v3_cpp_obj(processor_)->get_tail_samples(processor_);
}

v3_result HostedVst3::process(std::vector<std::vector<float>>& inputs,
                              std::vector<std::vector<float>>& outputs, std::uint32_t frames) {
    std::vector<float*> in_ptrs, out_ptrs;
    for (auto& c : inputs)
        in_ptrs.push_back(c.data());
    for (auto& c : outputs)
        out_ptrs.push_back(c.data());
    return process_buffers(in_ptrs.data(), static_cast<std::int32_t>(in_ptrs.size()),
                           out_ptrs.data(), static_cast<std::int32_t>(out_ptrs.size()), frames);
}

v3_result HostedVst3::process_buffers(float** inputs, std::int32_t input_channels, float** outputs,
                                      std::int32_t output_channels, std::uint32_t frames) {
    v3_audio_bus_buffers in{};
    in.num_channels = input_channels;
    in.channel_buffers_32 = inputs;
    v3_audio_bus_buffers out{};
    out.num_channels = output_channels;
    out.channel_buffers_32 = outputs;
    auto* changes = reinterpret_cast<v3_param_changes**>(&host_->pending);
    auto* no_changes = reinterpret_cast<v3_param_changes**>(&host_->empty);
    v3_process_data data{};
    data.process_mode = V3_REALTIME;
    data.symbolic_sample_size = V3_SAMPLE_32;
    data.nframes = static_cast<std::int32_t>(frames);
    data.num_input_buses = 1;
    data.num_output_buses = 1;
    data.inputs = &in;
    data.outputs = &out;
    data.input_params = changes;
    data.output_params = no_changes;
    const v3_result result = v3_cpp_obj(processor_)->process(processor_, &data);
    host_->pending.count = 0;
    return result;
}

std::optional<std::vector<std::uint8_t>> HostedVst3::save_state() const {
    MemoryStream stream;
    if (v3_cpp_obj(component_)->get_state(component_, stream_interface(stream)) != V3_OK)
        return std::nullopt;
    return std::move(stream.bytes);
}

bool HostedVst3::load_preset_file(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!in.eof() && !in) {
        error = "cannot read " + path;
        return false;
    }
    const auto preset = tarnwick::vst3::read_preset_file(bytes);
    if (!preset) {
        error = path + " is no VST3 preset file";
        return false;
    }
    std::uint8_t id[16];
    std::memcpy(id, class_info_.class_id, sizeof id);
    if (preset->class_id != tarnwick::vst3::class_id_text(id)) {
        error = path + " is a preset for another plug-in (class " + preset->class_id + ")";
        return false;
    }
    if (!load_state(preset->state)) {
        error = "the plug-in refused the preset in " + path;
        return false;
    }
    return true;
}

LoadedVst3 load_vst3(const std::string& bundle, std::string& error) {
    LoadedVst3 loaded;
    loaded.module = Vst3Module::open(bundle, error);
    if (loaded.module) loaded.plugin = HostedVst3::create(*loaded.module, error);
    return loaded;
}

bool HostedVst3::load_state(const std::vector<std::uint8_t>& blob) {
    MemoryStream stream;
    stream.bytes = blob;
    if (v3_cpp_obj(component_)->set_state(component_, stream_interface(stream)) != V3_OK)
        return false;
    // Hosts hand the same state to the controller.
    stream.at = 0;
    v3_cpp_obj(controller_)->set_component_state(controller_, stream_interface(stream));
    return true;
}

}  // namespace tarnwick::host
