#include "clap_instance.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "descriptor.h"

namespace ostrel {
namespace {

template <auto Method, class... Args>
auto call(const clap_plugin_t* p, Args... args) {
    return (ClapInstance::from(p).*Method)(args...);
}

/// A parameter event that targets the whole parameter (not a note, port,
/// channel or key).
template <class Event>
bool is_global(const Event& e) {
    return e.note_id == -1 && e.port_index == -1 && e.channel == -1 && e.key == -1;
}

}  // namespace

ClapInstance::ClapInstance(const clap_host_t* host)
    : host_(host), face_(&make_editor_session, [this] {
          // Edits reach the host with the next block, or through a flush.
          if (!processing_.load() && host_params_ != nullptr && host_params_->request_flush) {
              host_params_->request_flush(host_);
          }
      }) {
    clap_.desc = &plugin_descriptor();
    clap_.plugin_data = this;
    clap_.init = [](const clap_plugin_t* p) { return call<&ClapInstance::init>(p); };
    clap_.destroy = [](const clap_plugin_t* p) {
        ClapInstance& self = ClapInstance::from(p);
        self.gui_destroy();  // a host may destroy the instance with its editor open
        delete &self;
    };
    clap_.activate = [](const clap_plugin_t* p, double rate, std::uint32_t min, std::uint32_t max) {
        return call<&ClapInstance::activate>(p, rate, min, max);
    };
    clap_.deactivate = [](const clap_plugin_t* p) { call<&ClapInstance::deactivate>(p); };
    clap_.start_processing = [](const clap_plugin_t* p) {
        return call<&ClapInstance::start_processing>(p);
    };
    clap_.stop_processing = [](const clap_plugin_t* p) { call<&ClapInstance::stop_processing>(p); };
    clap_.reset = [](const clap_plugin_t* p) { call<&ClapInstance::reset>(p); };
    clap_.process = [](const clap_plugin_t* p, const clap_process_t* process) {
        return call<&ClapInstance::process>(p, process);
    };
    clap_.get_extension = [](const clap_plugin_t* p, const char* id) {
        return ClapInstance::from(p).get_extension(id);
    };
    clap_.on_main_thread = [](const clap_plugin_t* p) { call<&ClapInstance::on_main_thread>(p); };
}

bool ClapInstance::init() {
    if (host_ != nullptr && host_->get_extension != nullptr) {
        host_latency_ =
            static_cast<const clap_host_latency_t*>(host_->get_extension(host_, CLAP_EXT_LATENCY));
        host_params_ =
            static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
        host_log_ = static_cast<const clap_host_log_t*>(host_->get_extension(host_, CLAP_EXT_LOG));
        host_gui_ = static_cast<const clap_host_gui_t*>(host_->get_extension(host_, CLAP_EXT_GUI));
        host_state_ =
            static_cast<const clap_host_state_t*>(host_->get_extension(host_, CLAP_EXT_STATE));
        host_timer_ = static_cast<const clap_host_timer_support_t*>(
            host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
        host_fd_ = static_cast<const clap_host_posix_fd_support_t*>(
            host_->get_extension(host_, CLAP_EXT_POSIX_FD_SUPPORT));
        host_preset_load_ = static_cast<const clap_host_preset_load_t*>(
            host_->get_extension(host_, CLAP_EXT_PRESET_LOAD));
        if (host_preset_load_ == nullptr) {
            host_preset_load_ = static_cast<const clap_host_preset_load_t*>(
                host_->get_extension(host_, CLAP_EXT_PRESET_LOAD_COMPAT));
        }
        for (const char* id : {CLAP_EXT_CONTEXT_MENU, CLAP_EXT_CONTEXT_MENU_COMPAT}) {
            if (host_menu_ != nullptr) break;
            host_menu_ =
                static_cast<const clap_host_context_menu_t*>(host_->get_extension(host_, id));
        }
    }
    return true;
}

bool ClapInstance::activate(double sample_rate, std::uint32_t min_frames,
                            std::uint32_t max_frames) {
    if (active_.load()) {
        // Some hosts activate twice; the same configuration is the one running.
        const bool same = sample_rate == active_rate_ && min_frames == active_min_frames_ &&
                          max_frames == active_max_frames_;
        if (same) {
            report_fault(ACTIVATED_AGAIN);
            log_faults();
            return true;
        }
        log(CLAP_LOG_HOST_MISBEHAVING,
            "Ostrel: activate() called while already active, with another configuration");
        return false;
    }
    if (!face_.activate(channel_count(), sample_rate, max_frames)) return false;
    active_rate_ = sample_rate;
    active_min_frames_ = min_frames;
    active_max_frames_ = max_frames;
    active_.store(true);
    report_latency(PluginFace::latency());
    return true;
}

void ClapInstance::deactivate() {
    if (!active_.load()) {
        log(CLAP_LOG_HOST_MISBEHAVING, "Ostrel: deactivate() called while not active");
        return;
    }
    if (processing_.exchange(false)) {
        log(CLAP_LOG_HOST_MISBEHAVING, "Ostrel: deactivate() called while processing");
    }
    active_.store(false);
    face_.deactivate();
}

void ClapInstance::report_fault(std::uint32_t fault) {
    face_.report_fault(fault);
    announce_faults();
}

void ClapInstance::announce_faults() {
    if (face_.take_unannounced_faults() && host_ != nullptr && host_->request_callback != nullptr) {
        host_->request_callback(host_);
    }
}

void ClapInstance::on_main_thread() {
    log_faults();
}

void ClapInstance::log_faults() {
    face_.log_new_faults([this](std::uint32_t fault, const char* message) {
        switch (fault) {
            case PROCESS_WHILE_INACTIVE:
                message = "Ostrel: process() called while not active";
                break;
            case PROCESS_BEFORE_START:
                message = "Ostrel: process() called before start_processing()";
                break;
            case START_WHILE_INACTIVE:
                message = "Ostrel: start_processing() called while not active";
                break;
            default:
                break;
        }
        if (message != nullptr) log(CLAP_LOG_HOST_MISBEHAVING, message);
    });
}

void ClapInstance::log(clap_log_severity severity, const char* message) const {
    if (host_log_ != nullptr && host_log_->log != nullptr) host_log_->log(host_, severity, message);
}

void ClapInstance::report_latency(std::uint32_t latency) {
    if (latency == latency_) return;
    latency_ = latency;
    if (processing_.load()) {
        if (host_ != nullptr && host_->request_restart != nullptr) host_->request_restart(host_);
    } else if (host_latency_ != nullptr && host_latency_->changed != nullptr) {
        host_latency_->changed(host_);
    }
}

bool ClapInstance::start_processing() {
    if (!active_.load()) {
        report_fault(START_WHILE_INACTIVE);
        return false;
    }
    processing_.store(true);
    face_.start_processing();
    return true;
}

void ClapInstance::stop_processing() {
    processing_.store(false);
    face_.stop_processing();
}

void ClapInstance::reset() {
    face_.reset();
}

void ClapInstance::apply_events(const clap_input_events_t* events) {
    if (events == nullptr || events->size == nullptr || events->get == nullptr) return;
    const std::uint32_t count = events->size(events);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = events->get(events, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        // An event shorter than its type is never read past its end.
        if (header->type == CLAP_EVENT_PARAM_VALUE &&
            header->size >= sizeof(clap_event_param_value_t)) {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(header);
            const auto index = PluginFace::param_index(e.param_id);
            if (is_global(e) && index) face_.set_param(*index, e.value);
        } else if (header->type == CLAP_EVENT_PARAM_MOD &&
                   header->size >= sizeof(clap_event_param_mod_t)) {
            const auto& e = *reinterpret_cast<const clap_event_param_mod_t*>(header);
            const auto index = PluginFace::param_index(e.param_id);
            if (is_global(e) && index) face_.modulate_param(*index, e.amount);
        }
    }
}

clap_process_status ClapInstance::process(const clap_process_t* process) {
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    if (!active_.load()) {
        report_fault(PROCESS_WHILE_INACTIVE);
        refuse(process);
        return CLAP_PROCESS_ERROR;
    }
    if (!processing_.load()) {
        report_fault(PROCESS_BEFORE_START);
        refuse(process);
        return CLAP_PROCESS_ERROR;
    }
    clap_audio_buffer_t* out = process->audio_outputs_count > 0 && process->audio_outputs != nullptr
                                   ? process->audio_outputs
                                   : nullptr;
    const clap_audio_buffer_t* in =
        process->audio_inputs_count > 0 && process->audio_inputs != nullptr ? process->audio_inputs
                                                                            : nullptr;
    const auto only_64_bit = [](const clap_audio_buffer_t* bus) {
        return bus != nullptr && bus->channel_count > 0 && bus->data32 == nullptr &&
               bus->data64 != nullptr;
    };
    if (only_64_bit(out) || only_64_bit(in)) {
        report_fault(NO_32_BIT_BUFFERS);
        refuse(process);
        return CLAP_PROCESS_ERROR;
    }
    apply_events(process->in_events);

    const HostBuffers buffers{in != nullptr ? in->data32 : nullptr,
                              in != nullptr ? in->channel_count : 0,
                              out != nullptr ? out->data32 : nullptr,
                              out != nullptr ? out->channel_count : 0, process->frames_count};
    const ProcessStatus status = face_.process(buffers);
    announce_faults();
    send_edits(process->out_events);
    if (status == ProcessStatus::Refused) return CLAP_PROCESS_ERROR;
    if (out != nullptr) out->constant_mask = 0;
    return status == ProcessStatus::KeepAlive ? CLAP_PROCESS_CONTINUE
                                              : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

void ClapInstance::refuse(const clap_process_t* process) {
    // Silence in every output the host gave, in either sample size.
    for (std::uint32_t b = 0; process->audio_outputs != nullptr && b < process->audio_outputs_count;
         ++b) {
        const clap_audio_buffer_t& bus = process->audio_outputs[b];
        for (std::uint32_t c = 0; c < bus.channel_count; ++c) {
            if (bus.data32 != nullptr && bus.data32[c] != nullptr)
                std::fill_n(bus.data32[c], process->frames_count, 0.0f);
            else if (bus.data64 != nullptr && bus.data64[c] != nullptr)
                std::fill_n(bus.data64[c], process->frames_count, 0.0);
        }
    }
}

void ClapInstance::send_edits(const clap_output_events_t* out) {
    ParamEdit edit{};
    while (face_.next_edit(edit)) {
        if (out == nullptr || out->try_push == nullptr) continue;
        if (edit.kind == ParamEdit::Kind::Value) {
            clap_event_param_value_t e{};
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
            e.param_id = edit.param_id;
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = edit.value;
            out->try_push(out, &e.header);
        } else {
            clap_event_param_gesture_t e{};
            const std::uint16_t type = edit.kind == ParamEdit::Kind::Begin
                                           ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                           : CLAP_EVENT_PARAM_GESTURE_END;
            e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
            e.param_id = edit.param_id;
            out->try_push(out, &e.header);
        }
    }
}

bool ClapInstance::set_render_mode(clap_plugin_render_mode mode) {
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE) return false;
    face_.set_offline(mode == CLAP_RENDER_OFFLINE);
    return true;
}

std::uint32_t ClapInstance::tail() const {
    return face_.tail();
}

bool ClapInstance::select_config(clap_id id) {
    // The engine's channel count is fixed while active.
    if (id >= CONFIG_COUNT || active_.load()) return false;
    config_ = id;
    return true;
}

}  // namespace ostrel
