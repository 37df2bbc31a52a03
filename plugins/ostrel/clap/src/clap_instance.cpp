#include "clap_instance.h"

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
    : host_(host), instance_([this] {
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
    }
    return true;
}

bool ClapInstance::activate(double sample_rate, std::uint32_t, std::uint32_t max_frames) {
    if (active_.load()) {
        log(CLAP_LOG_HOST_MISBEHAVING, "Ostrel: activate() called while already active");
        return false;
    }
    if (!instance_.activate(channel_count(), sample_rate, max_frames)) return false;
    active_.store(true);
    report_latency(LATENCY_SAMPLES);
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
    instance_.deactivate();
}

void ClapInstance::report_fault(HostFault fault) {
    const std::uint32_t before = reported_faults_.fetch_or(fault);
    if ((before & fault) == 0 && host_ != nullptr && host_->request_callback != nullptr) {
        host_->request_callback(host_);
    }
}

void ClapInstance::on_main_thread() {
    static constexpr struct {
        HostFault fault;
        const char* message;
    } messages[] = {
        {PROCESS_WHILE_INACTIVE, "Ostrel: process() called while not active"},
        {PROCESS_BEFORE_START, "Ostrel: process() called before start_processing()"},
        {START_WHILE_INACTIVE, "Ostrel: start_processing() called while not active"},
        {BLOCK_TOO_LONG, "Ostrel: process() called with more frames than activate() allowed"},
        {NO_32_BIT_BUFFERS,
         "Ostrel: process() called without 32-bit buffers (64-bit is not "
         "supported)"},
    };
    const std::uint32_t fresh = reported_faults_.load() & ~logged_faults_;
    for (const auto& m : messages) {
        if ((fresh & m.fault) != 0) log(CLAP_LOG_HOST_MISBEHAVING, m.message);
    }
    logged_faults_ |= fresh;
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
    last_status_keep_alive_.store(false);
    processing_.store(true);
    reset();
    return true;
}

void ClapInstance::stop_processing() {
    processing_.store(false);
}

void ClapInstance::reset() {
    instance_.reset();
}

void ClapInstance::apply_events(const clap_input_events_t* events) {
    if (events == nullptr || events->size == nullptr || events->get == nullptr) return;
    PluginParams& params = instance_.params();
    const std::uint32_t count = events->size(events);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = events->get(events, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID) continue;
        // An event shorter than its type is never read past its end.
        if (header->type == CLAP_EVENT_PARAM_VALUE &&
            header->size >= sizeof(clap_event_param_value_t)) {
            const auto& e = *reinterpret_cast<const clap_event_param_value_t*>(header);
            if (!is_global(e)) continue;
            const auto index = params.index_of(e.param_id);
            if (!index) continue;
            params[*index].set_normalized(e.value);
        } else if (header->type == CLAP_EVENT_PARAM_MOD &&
                   header->size >= sizeof(clap_event_param_mod_t)) {
            const auto& e = *reinterpret_cast<const clap_event_param_mod_t*>(header);
            if (!is_global(e)) continue;
            const auto index = params.index_of(e.param_id);
            if (!index) continue;
            params[*index].set_modulation(e.amount);
        }
    }
}

clap_process_status ClapInstance::process(const clap_process_t* process) {
    if (!active_.load()) {
        report_fault(PROCESS_WHILE_INACTIVE);
        return CLAP_PROCESS_ERROR;
    }
    if (!processing_.load()) {
        report_fault(PROCESS_BEFORE_START);
        return CLAP_PROCESS_ERROR;
    }
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    if (process->frames_count > instance_.max_frames()) {
        report_fault(BLOCK_TOO_LONG);
        return CLAP_PROCESS_ERROR;
    }
    const clap_audio_buffer_t* out =
        process->audio_outputs_count > 0 && process->audio_outputs != nullptr
            ? process->audio_outputs
            : nullptr;
    const clap_audio_buffer_t* in =
        process->audio_inputs_count > 0 && process->audio_inputs != nullptr ? process->audio_inputs
                                                                            : nullptr;
    const bool no_32_bit_output =
        out != nullptr && out->channel_count > 0 && out->data32 == nullptr;
    const bool only_64_bit_input =
        in != nullptr && in->channel_count > 0 && in->data32 == nullptr && in->data64 != nullptr;
    if (no_32_bit_output || only_64_bit_input) {
        report_fault(NO_32_BIT_BUFFERS);
        return CLAP_PROCESS_ERROR;
    }
    apply_events(process->in_events);

    const bool has_input = in != nullptr && in->data32 != nullptr;
    const bool has_output = out != nullptr && out->data32 != nullptr;
    const HostBuffers buffers{has_input ? in->data32 : nullptr, has_input ? in->channel_count : 0,
                              has_output ? out->data32 : nullptr,
                              has_output ? out->channel_count : 0, process->frames_count};
    const ProcessStatus status = instance_.process(buffers);
    if (has_output) process->audio_outputs[0].constant_mask = 0;
    send_edits(process->out_events);
    const bool keep_alive = status == ProcessStatus::KeepAlive;
    last_status_keep_alive_.store(keep_alive);
    return keep_alive ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

void ClapInstance::send_edits(const clap_output_events_t* out) {
    ParamEdit edit{};
    while (instance_.editor().edits().pop(edit)) {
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
    instance_.set_offline(mode == CLAP_RENDER_OFFLINE);
    return true;
}

std::uint32_t ClapInstance::tail() const {
    return last_status_keep_alive_.load() ? 0xffffffffu : 0u;
}

bool ClapInstance::select_config(clap_id id) {
    // The engine's channel count is fixed while active.
    if (id >= CONFIG_COUNT || active_.load()) return false;
    config_ = id;
    return true;
}

}  // namespace ostrel
