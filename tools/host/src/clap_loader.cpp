#include "clap_loader.h"

#include "shared_library.h"
#include "switch_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <thread>

namespace tarnwick::host {
namespace {

const std::thread::id main_thread = std::this_thread::get_id();
/// True while the host runs an audio-thread call (start_processing, reset, process).
thread_local bool in_audio_call = false;
/// True while this thread plays the main thread (MainThreadRole).
thread_local bool acting_as_main = false;

bool on_main_thread() {
    return (std::this_thread::get_id() == main_thread || acting_as_main) && !in_audio_call;
}

struct AudioCall {
    AudioCall() { in_audio_call = true; }
    ~AudioCall() { in_audio_call = false; }
};

std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// ---- event lists ------------------------------------------------------------------
struct EventList {
    std::vector<clap_event_param_value_t> values;
    std::vector<clap_event_param_mod_t> mods;
    std::vector<const clap_event_header_t*> order;
    clap_input_events_t input{};
    clap_output_events_t output{};

    std::vector<OutputEvent>* sent = nullptr;

    EventList(const std::vector<ParamChange>& changes, std::vector<OutputEvent>* sent_events,
              const std::vector<const clap_event_header_t*>& raw = {})
        : sent(sent_events) {
        values.reserve(changes.size());
        mods.reserve(changes.size());
        for (const ParamChange& c : changes) {
            clap_event_header_t h{};
            h.space_id = c.space_id;
            h.time = c.time;
            if (c.is_modulation) {
                h.size = sizeof(clap_event_param_mod_t);
                h.type = CLAP_EVENT_PARAM_MOD;
                mods.push_back({h, c.id, nullptr, -1, -1, -1, -1, c.value});
                order.push_back(&mods.back().header);
            } else {
                h.size = sizeof(clap_event_param_value_t);
                h.type = CLAP_EVENT_PARAM_VALUE;
                values.push_back({h, c.id, nullptr, -1, -1, -1, -1, c.value});
                order.push_back(&values.back().header);
            }
        }
        order.insert(order.end(), raw.begin(), raw.end());
        input.ctx = this;
        input.size = [](const clap_input_events_t* l) {
            return static_cast<std::uint32_t>(static_cast<EventList*>(l->ctx)->order.size());
        };
        input.get = [](const clap_input_events_t* l,
                       std::uint32_t i) -> const clap_event_header_t* {
            const auto& list = static_cast<EventList*>(l->ctx)->order;
            return i < list.size() ? list[i] : nullptr;
        };
        output.ctx = this;
        output.try_push = [](const clap_output_events_t* l, const clap_event_header_t* h) {
            auto* self = static_cast<EventList*>(l->ctx);
            if (self->sent == nullptr || h == nullptr || h->space_id != CLAP_CORE_EVENT_SPACE_ID) {
                return true;
            }
            if (h->type == CLAP_EVENT_PARAM_VALUE) {
                const auto* e = reinterpret_cast<const clap_event_param_value_t*>(h);
                self->sent->push_back({h->type, e->param_id, e->value});
            } else if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                       h->type == CLAP_EVENT_PARAM_GESTURE_END) {
                const auto* e = reinterpret_cast<const clap_event_param_gesture_t*>(h);
                self->sent->push_back({h->type, e->param_id, 0.0});
            }
            return true;
        };
    }
};

// ---- streams -------------------------------------------------------------------------
struct WriteStream {
    std::vector<std::uint8_t> bytes;
    std::uint64_t chunk;
    clap_ostream_t stream{this, [](const clap_ostream_t* s, const void* data, std::uint64_t size) {
                              auto* self = static_cast<WriteStream*>(s->ctx);
                              const std::uint64_t n = std::min(size, self->chunk);
                              const auto* p = static_cast<const std::uint8_t*>(data);
                              self->bytes.insert(self->bytes.end(), p, p + n);
                              return static_cast<std::int64_t>(n);
                          }};
};

struct ReadStream {
    const std::vector<std::uint8_t>& bytes;
    std::uint64_t chunk;
    std::size_t position = 0;
    clap_istream_t stream{this, [](const clap_istream_t* s, void* data, std::uint64_t size) {
                              auto* self = static_cast<ReadStream*>(s->ctx);
                              const std::uint64_t left = self->bytes.size() - self->position;
                              const std::uint64_t n = std::min({size, self->chunk, left});
                              if (n > 0) std::memcpy(data, self->bytes.data() + self->position, n);
                              self->position += n;
                              return static_cast<std::int64_t>(n);
                          }};
};

}  // namespace

MainThreadRole::MainThreadRole() {
    acting_as_main = true;
}

MainThreadRole::~MainThreadRole() {
    acting_as_main = false;
}

// ---- library --------------------------------------------------------------------------
std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::unique_ptr<PluginLibrary> lib(new PluginLibrary());
    lib->path_ = path;
    std::string why;
    lib->handle_ = load_module(path, why);
    if (lib->handle_ == nullptr) {
        error = "cannot load " + path + ": " + why;
        return nullptr;
    }
    lib->entry_ = static_cast<const clap_plugin_entry_t*>(find_symbol(lib->handle_, "clap_entry"));
    if (lib->entry_ == nullptr) {
        error = path + " is not a CLAP plug-in (no clap_entry)";
        return nullptr;
    }
    if (!clap_version_is_compatible(lib->entry_->clap_version)) {
        error = path + " uses an incompatible CLAP version";
        lib->entry_ = nullptr;
        return nullptr;
    }
    if (!lib->entry_->init(path.c_str())) {
        error = path + ": the plug-in's entry refused to initialise";
        lib->entry_ = nullptr;
        return nullptr;
    }
    lib->factory_ =
        static_cast<const clap_plugin_factory_t*>(lib->entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (lib->factory_ == nullptr || lib->factory_->get_plugin_count(lib->factory_) == 0) {
        error = path + " offers no plug-in";
        return nullptr;
    }
    return lib;
}

PluginLibrary::~PluginLibrary() {
    if (entry_ != nullptr) entry_->deinit();
    if (handle_ != nullptr) unload_module(handle_);
}

// ---- host extensions ------------------------------------------------------------------------
void HostedPlugin::require_main(const char* what) {
    if (!on_main_thread()) violations.push_back(std::string(what) + " called off the main thread");
}

std::span<const HostedPlugin::ExtensionEntry> HostedPlugin::reporting_extensions() {
    static const clap_host_thread_check_t thread_check{
        [](const clap_host_t*) { return on_main_thread(); },
        [](const clap_host_t*) { return in_audio_call; },
    };
    static const clap_host_log_t log_ext{
        [](const clap_host_t* h, clap_log_severity severity, const char* msg) {
            from(h).log.push_back(std::to_string(severity) + ": " + (msg != nullptr ? msg : ""));
        },
    };
    static const clap_host_latency_t latency_ext{
        [](const clap_host_t* h) {
            HostedPlugin& self = from(h);
            self.require_main("latency.changed");
            // CLAP 1.2: only inside activate (while active, request_restart).
            if (!self.in_activate_) self.violations.push_back("latency.changed outside activate");
            ++self.latency_changed;
        },
    };
    static const clap_host_params_t params_ext{
        [](const clap_host_t* h, clap_param_rescan_flags) {
            from(h).require_main("params.rescan");
            ++from(h).rescans;
        },
        [](const clap_host_t* h, clap_id, clap_param_clear_flags) {
            from(h).require_main("params.clear");
        },
        [](const clap_host_t* h) {
            if (in_audio_call)
                from(h).violations.push_back("params.request_flush from audio thread");
            ++from(h).flush_requests;
        },
    };
    static const clap_host_state_t state_ext{
        [](const clap_host_t* h) {
            from(h).require_main("state.mark_dirty");
            ++from(h).dirty_marks;
        },
    };
    static const clap_host_audio_ports_t audio_ports_ext{
        [](const clap_host_t*, std::uint32_t) { return false; },
        [](const clap_host_t* h, std::uint32_t) { from(h).require_main("audio_ports.rescan"); },
    };
    static const clap_host_tail_t tail_ext{
        [](const clap_host_t* h) {
            if (!in_audio_call) from(h).violations.push_back("tail.changed off the audio thread");
        },
    };
    static const clap_host_preset_load_t preset_load_ext{
        [](const clap_host_t* h, std::uint32_t, const char*, const char* key, std::int32_t,
           const char* message) {
            from(h).require_main("preset_load.on_error");
            from(h).log.push_back(std::string("preset ") + (key != nullptr ? key : "") + ": " +
                                  (message != nullptr ? message : ""));
        },
        [](const clap_host_t* h, std::uint32_t, const char*, const char*) {
            from(h).require_main("preset_load.loaded");
            ++from(h).presets_loaded;
        },
    };
    static const ExtensionEntry table[] = {
        {CLAP_EXT_THREAD_CHECK, &thread_check},
        {CLAP_EXT_PRESET_LOAD, &preset_load_ext},
        {CLAP_EXT_PRESET_LOAD_COMPAT, &preset_load_ext},
        {CLAP_EXT_LOG, &log_ext},
        {CLAP_EXT_LATENCY, &latency_ext},
        {CLAP_EXT_PARAMS, &params_ext},
        {CLAP_EXT_STATE, &state_ext},
        {CLAP_EXT_AUDIO_PORTS, &audio_ports_ext},
        {CLAP_EXT_TAIL, &tail_ext},
    };
    return table;
}

std::span<const HostedPlugin::ExtensionEntry> HostedPlugin::editor_extensions() {
    static const clap_host_timer_support_t timer_ext{
        [](const clap_host_t* h, std::uint32_t period, clap_id* timer_id) {
            HostedPlugin& self = from(h);
            self.require_main("timer_support.register_timer");
            const clap_id next = static_cast<clap_id>(self.timers.size() + 1);
            self.timers.push_back({next, period});
            if (timer_id != nullptr) *timer_id = next;
            return true;
        },
        [](const clap_host_t* h, clap_id timer_id) {
            HostedPlugin& self = from(h);
            self.require_main("timer_support.unregister_timer");
            const auto before = self.timers.size();
            std::erase_if(self.timers, [timer_id](const Timer& t) { return t.id == timer_id; });
            return self.timers.size() != before;
        },
    };
    static const clap_host_posix_fd_support_t fd_ext{
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t) {
            from(h).require_main("posix_fd_support.register_fd");
            from(h).fds.push_back(fd);
            return true;
        },
        [](const clap_host_t*, int, clap_posix_fd_flags_t) { return true; },
        [](const clap_host_t* h, int fd) {
            from(h).require_main("posix_fd_support.unregister_fd");
            return std::erase(from(h).fds, fd) > 0;
        },
    };
    static const clap_host_gui_t gui_ext{
        [](const clap_host_t*) {},
        [](const clap_host_t* h, std::uint32_t w, std::uint32_t hgt) {
            HostedPlugin& self = from(h);
            self.require_main("gui.request_resize");
            ++self.resize_requests;
            return self.on_request_resize ? self.on_request_resize(w, hgt) : false;
        },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*) { return false; },
        [](const clap_host_t*, bool) {},
    };
    static const clap_host_context_menu_t menu_ext{
        [](const clap_host_t*, const clap_context_menu_target_t*,
           const clap_context_menu_builder_t*) { return false; },
        [](const clap_host_t*, const clap_context_menu_target_t*, clap_id) { return false; },
        [](const clap_host_t* h) {
            from(h).require_main("context_menu.can_popup");
            return true;
        },
        [](const clap_host_t* h, const clap_context_menu_target_t* target, std::int32_t,
           std::int32_t x, std::int32_t y) {
            HostedPlugin& self = from(h);
            self.require_main("context_menu.popup");
            if (target == nullptr || target->kind != CLAP_CONTEXT_MENU_TARGET_KIND_PARAM)
                return false;
            self.menu_requests.push_back({target->id, x, y, self.plugin_menu_items(*target)});
            return true;
        },
    };
    static const ExtensionEntry table[] = {
        {CLAP_EXT_TIMER_SUPPORT, &timer_ext},
        {CLAP_EXT_POSIX_FD_SUPPORT, &fd_ext},
        {CLAP_EXT_GUI, &gui_ext},
        {CLAP_EXT_CONTEXT_MENU, &menu_ext},
        {CLAP_EXT_CONTEXT_MENU_COMPAT, &menu_ext},
    };
    return table;
}

std::vector<std::string> HostedPlugin::plugin_menu_items(
    const clap_context_menu_target_t& target) const {
    std::vector<std::string> items;
    const auto* menu = extension<clap_plugin_context_menu_t>(CLAP_EXT_CONTEXT_MENU);
    if (menu == nullptr || menu->populate == nullptr) return items;
    clap_context_menu_builder_t builder{
        &items,
        [](const clap_context_menu_builder_t* b, clap_context_menu_item_kind_t kind,
           const void* data) {
            if (kind != CLAP_CONTEXT_MENU_ITEM_ENTRY || data == nullptr) return false;
            const auto* entry = static_cast<const clap_context_menu_entry_t*>(data);
            static_cast<std::vector<std::string>*>(b->ctx)->push_back(
                entry->label != nullptr ? entry->label : "");
            return true;
        },
        [](const clap_context_menu_builder_t*, clap_context_menu_item_kind_t kind) {
            return kind == CLAP_CONTEXT_MENU_ITEM_ENTRY;
        },
    };
    (void)menu->populate(plugin(), &target, &builder);
    return items;
}

const void* HostedPlugin::host_extension(const char* id) const {
    if (id == nullptr) return nullptr;
    if (!timer_support_ && std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return nullptr;
    if (!offer_context_menu && (std::strcmp(id, CLAP_EXT_CONTEXT_MENU) == 0 ||
                                std::strcmp(id, CLAP_EXT_CONTEXT_MENU_COMPAT) == 0)) {
        return nullptr;
    }
    for (const auto group : {reporting_extensions(), editor_extensions()}) {
        for (const ExtensionEntry& e : group) {
            if (std::strcmp(e.id, id) == 0) return e.extension;
        }
    }
    return nullptr;
}

bool HostedPlugin::select_channels(std::uint32_t channels) {
    const auto* configs = extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    if (configs == nullptr) return channels == 2;
    for (std::uint32_t i = 0; i < configs->count(plugin()); ++i) {
        clap_audio_ports_config_t c{};
        if (configs->get(plugin(), i, &c) && c.has_main_input &&
            c.main_input_channel_count == channels) {
            return configs->select(plugin(), c.id);
        }
    }
    return false;
}

HostedPlugin::HostedPlugin() {
    host_.clap_version = CLAP_VERSION;
    host_.host_data = this;
    host_.name = "ostrel-host";
    host_.vendor = "Tarnwick";
    host_.url = "";
    host_.version = TARNWICK_HOST_VERSION;
    host_.get_extension = [](const clap_host_t* h, const char* id) {
        return from(h).host_extension(id);
    };
    host_.request_restart = [](const clap_host_t* h) { ++from(h).restart_requests; };
    host_.request_process = [](const clap_host_t*) {};
    host_.request_callback = [](const clap_host_t* h) { ++from(h).callback_requests; };
}

std::unique_ptr<HostedPlugin> HostedPlugin::create(const PluginLibrary& library,
                                                   const std::string& plugin_id, std::string& error,
                                                   bool timer_support, bool context_menu) {
    const clap_plugin_factory_t* f = library.factory();
    std::string id = plugin_id;
    if (id.empty()) {
        const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
        if (d == nullptr || d->id == nullptr) {
            error = "the factory has no descriptor at index 0";
            return nullptr;
        }
        id = d->id;
    }
    std::unique_ptr<HostedPlugin> hosted(new HostedPlugin());
    hosted->timer_support_ = timer_support;
    hosted->offer_context_menu = context_menu;
    hosted->plugin_ = f->create_plugin(f, &hosted->host_, id.c_str());
    if (hosted->plugin_ == nullptr) {
        error = "the factory could not create plug-in " + id;
        return nullptr;
    }
    if (!hosted->plugin_->init(hosted->plugin_)) {
        error = "plug-in " + id + " failed to initialise";
        hosted->plugin_->destroy(hosted->plugin_);
        hosted->plugin_ = nullptr;
        return nullptr;
    }
    return hosted;
}

HostedPlugin::~HostedPlugin() {
    if (plugin_ == nullptr) return;
    if (processing_) stop_processing();
    if (active_) deactivate();
    destroy();
}

void HostedPlugin::destroy() {
    if (plugin_ == nullptr) return;
    plugin_->destroy(plugin_);
    plugin_ = nullptr;
}

bool HostedPlugin::activate(double sample_rate, std::uint32_t min_frames,
                            std::uint32_t max_frames) {
    in_activate_ = true;
    active_ = plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
    in_activate_ = false;
    return active_;
}

void HostedPlugin::deactivate() {
    plugin_->deactivate(plugin_);
    active_ = false;
}

bool HostedPlugin::start_processing() {
    AudioCall audio;
    processing_ = plugin_->start_processing(plugin_);
    return processing_;
}

void HostedPlugin::stop_processing() {
    AudioCall audio;
    plugin_->stop_processing(plugin_);
    processing_ = false;
}

void HostedPlugin::reset() {
    AudioCall audio;
    plugin_->reset(plugin_);
}

clap_process_status HostedPlugin::process(std::vector<std::vector<float>>& inputs,
                                          std::vector<std::vector<float>>& outputs,
                                          std::uint32_t frames, bool in_place) {
    std::vector<float*> in_ptrs, out_ptrs;
    for (auto& c : inputs)
        in_ptrs.push_back(c.data());
    for (auto& c : outputs)
        out_ptrs.push_back(c.data());
    if (in_place) out_ptrs = in_ptrs;
    clap_audio_buffer_t in{in_ptrs.data(), nullptr, static_cast<std::uint32_t>(in_ptrs.size()), 0,
                           0};
    clap_audio_buffer_t out{out_ptrs.data(), nullptr, static_cast<std::uint32_t>(out_ptrs.size()),
                            0, 0};
    EventList events(pending_, &output_events, pending_raw_);
    pending_.clear();
    pending_raw_.clear();
    clap_process_t p{};
    p.steady_time = -1;
    p.frames_count = frames;
    p.transport = nullptr;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = &events.input;
    p.out_events = &events.output;
    AudioCall audio;
    const clap_process_status status = plugin_->process(plugin_, &p);
    if (in_place) {
        // Results are in the input buffers; present them as the outputs too.
        for (std::size_t c = 0; c < outputs.size() && c < inputs.size(); ++c) {
            std::copy(inputs[c].begin(), inputs[c].begin() + frames, outputs[c].begin());
        }
    }
    return status;
}

clap_process_status HostedPlugin::process_raw(const clap_process_t& process) {
    AudioCall audio;
    return plugin_->process(plugin_, &process);
}

void HostedPlugin::run_main_thread_callback() {
    const int requested = callback_requests.load();
    if (requested == callbacks_run_) return;
    callbacks_run_ = requested;
    require_main("on_main_thread");
    plugin_->on_main_thread(plugin_);
}

bool HostedPlugin::load_preset(std::uint32_t location_kind, const char* location,
                               const char* load_key) {
    require_main("preset_load.from_location");
    auto* ext = extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (ext == nullptr) ext = extension<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
    return ext != nullptr && ext->from_location(plugin_, location_kind, location, load_key);
}

void HostedPlugin::flush() {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr) return;
    EventList events(pending_, &output_events);
    pending_.clear();
    params->flush(plugin_, &events.input, &events.output);
}

std::optional<std::vector<std::uint8_t>> HostedPlugin::save_state(std::uint64_t chunk) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return std::nullopt;
    WriteStream w{{}, chunk};
    if (!state->save(plugin_, &w.stream)) return std::nullopt;
    return std::move(w.bytes);
}

bool HostedPlugin::load_state(const std::vector<std::uint8_t>& blob, std::uint64_t chunk) {
    const auto* state = extension<clap_plugin_state_t>(CLAP_EXT_STATE);
    if (state == nullptr) return false;
    ReadStream r{blob, chunk};
    return state->load(plugin_, &r.stream);
}

std::optional<clap_id> HostedPlugin::find_param(const std::string& key) const {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    if (params == nullptr) return std::nullopt;
    const std::string wanted = lower(key);
    const std::uint32_t count = params->count(plugin_);
    for (std::uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        if (!params->get_info(plugin_, i, &info)) continue;
        if (lower(info.name) == wanted || std::to_string(info.id) == key) return info.id;
    }
    return std::nullopt;
}

bool HostedPlugin::set_text(const std::string& name, const std::string& text, std::string& error) {
    const auto* params = extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    const auto id = find_param(name);
    if (!id || params == nullptr) {
        error = "unknown parameter " + name;
        return false;
    }
    double value = 0.0;
    bool is_switch = false;
    for (std::uint32_t i = 0; i < params->count(plugin_); ++i) {
        clap_param_info_t info{};
        if (params->get_info(plugin_, i, &info) && info.id == *id) {
            is_switch = (info.flags & CLAP_PARAM_IS_STEPPED) != 0 && info.min_value == 0.0 &&
                        info.max_value == 1.0;
        }
    }
    if (is_switch) {
        const std::optional<double> v = switch_value(name, text, error);
        if (!v) return false;
        value = *v;
    } else if (!params->text_to_value(plugin_, *id, text.c_str(), &value)) {
        error = "the plug-in refused the value \"" + text + "\" for " + name;
        return false;
    }
    queue(ParamChange{*id, value});
    flush();
    return true;
}

std::uint32_t HostedPlugin::latency() const {
    const auto* ext = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
    return ext != nullptr ? ext->get(plugin_) : 0;
}

}  // namespace tarnwick::host
