/*
 * Connects CLAP's C function table to a C++ object and carries audio, parameter events and editor
 * edits between host and engine. The constructor fills the table, init looks up the host's
 * extensions, and activate builds an engine and swaps it in. Each process call then applies the
 * host's events, runs the engine in place on the output buffers and sends the editor's edits back.
 * One mutex covers swapping, resetting and running the engine, so these cannot overlap. Atomic
 * flags tell other callers whether processing is on and whether the last block asked to be kept
 * alive.
 */
#include "clap_instance.h"

#include <cstring>

#include "descriptor.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

// Taking the method as a template argument leaves the table's lambdas with nothing to capture,
// which is what lets them convert to plain C function pointers.
template <auto Method, class... Args>
auto call(const clap_plugin_t* p, Args... args) {
    return (ClapInstance::from(p).*Method)(args...);
}

/// A parameter event that targets the whole parameter (not a note, port,
/// channel or key).
template <class Event>
bool is_global(const Event& e) {
    // In CLAP, -1 is the wildcard for each of these fields. An event for key 60 alone is refused,
    // as applying it would change the parameter for everything.
    return e.note_id == -1 && e.port_index == -1 && e.channel == -1 && e.key == -1;
}

}  // namespace

ClapInstance::ClapInstance(const clap_host_t* host) : host_(host) {
    // The editor object lives as long as the instance; its window comes and goes.
    editor_ = std::make_unique<OstrelEditor>(plugin_.params(), plugin_.shared(), [this] {
        // While processing runs, process drains the edit queue itself, so a flush is requested
        // only when it does not. host_params_ stays null until init has found the extension.
        if (!processing_.load() && host_params_ != nullptr && host_params_->request_flush) {
            host_params_->request_flush(host_);
        }
    });
    clap_.desc = &plugin_descriptor();
    clap_.plugin_data = this;
    clap_.init = [](const clap_plugin_t* p) { return call<&ClapInstance::init>(p); };
    clap_.destroy = [](const clap_plugin_t* p) {
        ClapInstance& self = ClapInstance::from(p);
        self.gui_destroy();  // a host may destroy the instance with its editor open
        // The instance must have come from new. The function table is part of it, so the host's
        // pointer is dead after this line.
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
    clap_.on_main_thread = [](const clap_plugin_t*) {};
}

// CLAP forbids asking the host for extensions before init, so this cannot move to the constructor.
// A lookup may return null, so later uses test the pointer first.
bool ClapInstance::init() {
    if (host_ != nullptr && host_->get_extension != nullptr) {
        host_latency_ =
            static_cast<const clap_host_latency_t*>(host_->get_extension(host_, CLAP_EXT_LATENCY));
        host_params_ =
            static_cast<const clap_host_params_t*>(host_->get_extension(host_, CLAP_EXT_PARAMS));
        host_log_ = static_cast<const clap_host_log_t*>(host_->get_extension(host_, CLAP_EXT_LOG));
        host_gui_ = static_cast<const clap_host_gui_t*>(host_->get_extension(host_, CLAP_EXT_GUI));
        host_timer_ = static_cast<const clap_host_timer_support_t*>(
            host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT));
        host_fd_ = static_cast<const clap_host_posix_fd_support_t*>(
            host_->get_extension(host_, CLAP_EXT_POSIX_FD_SUPPORT));
    }
    return true;
}

bool ClapInstance::activate(double sample_rate, std::uint32_t, std::uint32_t) {
    const auto rate = static_cast<float>(sample_rate);
    // Building comes before any state changes, so a failure leaves the previous engine and flags
    // as they were.
    std::unique_ptr<Engine> engine = plugin_.build_engine(channel_count(), rate);
    if (!engine) return false;
    swap_engine(engine);
    active_ = true;
    // Together with sample_rate_, this lets load_state build a new engine, even after
    // deactivation.
    activated_once_ = true;
    sample_rate_ = rate;
    report_latency(LATENCY_SAMPLES);
    return true;
}

void ClapInstance::log(clap_log_severity severity, const char* message) const {
    if (host_log_ != nullptr && host_log_->log != nullptr) host_log_->log(host_, severity, message);
}

// Only the install happens under the lock, as building is slow and the audio thread takes the same
// lock. Whatever install_engine leaves in the reference is destroyed by the caller, after the
// guard is gone.
void ClapInstance::swap_engine(std::unique_ptr<Engine>& engine) {
    std::lock_guard<std::mutex> guard(lock_);
    plugin_.install_engine(engine);
}

void ClapInstance::report_latency(std::uint32_t latency) {
    // Activating again with the same latency ends here, so the host is not told twice.
    if (latency == latency_) return;
    latency_ = latency;
    // A running host cannot take a new latency on the spot, so it is asked for a restart, which
    // leads to a fresh activate.
    if (processing_.load()) {
        if (host_ != nullptr && host_->request_restart != nullptr) host_->request_restart(host_);
    } else if (host_latency_ != nullptr && host_latency_->changed != nullptr) {
        host_latency_->changed(host_);
    }
}

bool ClapInstance::start_processing() {
    // Cleared so that tail does not report an earlier run's status before the first block.
    last_status_keep_alive_.store(false);
    processing_.store(true);
    reset();
    return true;
}

void ClapInstance::reset() {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(lock_);
    plugin_.reset();
}

void ClapInstance::apply_events(const clap_input_events_t* events) {
    if (events == nullptr || events->size == nullptr || events->get == nullptr) return;
    PluginParams& params = *plugin_.params();
    const std::uint32_t count = events->size(events);
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header_t* header = events->get(events, i);
        // Event type numbers have their meaning only within their space, so foreign ones are
        // skipped before the type is read.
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
            // Modulation is an offset in CLAP, so it is kept apart from the value set above.
            params[*index].set_modulation(e.amount);
        }
    }
}

clap_process_status ClapInstance::process(const clap_process_t* process) {
    if (process == nullptr) return CLAP_PROCESS_ERROR;
    // Events go first so that this block already uses the new values. Their time stamps are not
    // read, so they take effect from the block's start.
    apply_events(process->in_events);

    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(lock_);

    // The main output's channels, holding a copy of the input when the host
    // processes out of place. Output channels without an input are silent.
    float* channels[2] = {nullptr, nullptr};
    std::uint32_t channel_count = 0;
    const std::uint32_t frames = process->frames_count;
    if (process->audio_outputs_count > 0 && process->audio_outputs != nullptr &&
        process->audio_outputs[0].data32 != nullptr) {
        clap_audio_buffer_t& out = process->audio_outputs[0];
        const clap_audio_buffer_t* in =
            process->audio_inputs_count > 0 && process->audio_inputs != nullptr
                ? &process->audio_inputs[0]
                : nullptr;
        for (std::uint32_t c = 0; c < out.channel_count && c < 2; ++c) {
            float* dst = out.data32[c];
            // Stopping at the first missing channel keeps the array free of gaps.
            if (dst == nullptr) break;
            const float* src = in != nullptr && in->data32 != nullptr && c < in->channel_count
                                   ? in->data32[c]
                                   : nullptr;
            // With mono input and stereo output, channel 0 is copied and channel 1 is cleared
            // here.
            if (src == nullptr) {
                std::memset(dst, 0, frames * sizeof(float));
            } else if (src != dst) {
                std::memcpy(dst, src, frames * sizeof(float));
            }
            channels[channel_count++] = dst;
        }
        // A constant bit left set could make the host read one sample for the whole block.
        out.constant_mask = 0;
    }

    const ProcessStatus status = plugin_.process({channels, channel_count, frames});
    send_edits(process->out_events);
    const bool keep_alive = status == ProcessStatus::KeepAlive;
    last_status_keep_alive_.store(keep_alive);
    // The second status lets the host stop calling once the output falls quiet.
    return keep_alive ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
}

void ClapInstance::send_edits(const clap_output_events_t* out) {
    ParamEdit edit{};
    // The queue is emptied even when there is nowhere to send, so old edits do not turn up in a
    // later block.
    while (editor_->edits().pop(edit)) {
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
            // Begin and end events bracket the values of one drag, so the queue's order must be
            // kept for the host to record it as a single gesture.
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

std::uint32_t ClapInstance::tail() const {
    // CLAP treats a tail this large as endless.
    return last_status_keep_alive_.load() ? 0xffffffffu : 0u;
}

bool ClapInstance::select_config(clap_id id) {
    // The engine's channel count is fixed while active.
    if (id >= CONFIG_COUNT || active_) return false;
    // Only the choice is stored here; the engine gets its channel count at the next activate.
    config_ = id;
    return true;
}

}  // namespace ostrel
