#pragma once

// The CLAP shell of one instance: translates CLAP's calls, events, streams
// and windows into the plug-in face's verbs. The rules live in the face.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "ostrel/instance/plugin_face.h"
#include "tarnwick/clap/extensions_1_2.h"
#include "tarnwick/clap/host_surfaces_1_2.h"
#include "tarnwick/clap/presets_1_2.h"

namespace ostrel {

/// Configuration 0 "Stereo" and 1 "Mono".
inline constexpr std::uint32_t CONFIG_COUNT = 2;
inline constexpr std::uint32_t CONFIG_CHANNELS[CONFIG_COUNT] = {2, 1};

class ClapInstance {
  public:
    explicit ClapInstance(const clap_host_t* host);

    const clap_plugin_t* clap_plugin() const { return &clap_; }
    static ClapInstance& from(const clap_plugin_t* plugin) {
        return *static_cast<ClapInstance*>(plugin->plugin_data);
    }

    // Lifecycle and processing.
    bool init();
    bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
    void deactivate();
    bool start_processing();
    void stop_processing();
    void reset();
    clap_process_status process(const clap_process_t* process);
    const void* get_extension(const char* id) const;
    /// Logs what the audio thread noticed of the host's misbehaviour.
    void on_main_thread();

    // Extension back-ends.
    std::uint32_t channel_count() const { return CONFIG_CHANNELS[config_]; }
    bool select_config(clap_id id);
    std::uint32_t latency() const { return latency_; }
    std::uint32_t tail() const;
    /// The host's render mode: offline bounces never play the listen selector.
    bool set_render_mode(clap_plugin_render_mode mode);
    void apply_events(const clap_input_events_t* events);
    /// A refused block: silence in every output the host gave.
    static void refuse(const clap_process_t* process);
    /// Hands the editor's queued edits to the host.
    void send_edits(const clap_output_events_t* out);
    bool save_state(const clap_ostream_t* stream) const;
    bool load_state(const clap_istream_t* stream);
    /// A factory preset by its load key (presets live inside the plug-in).
    bool load_preset(std::uint32_t location_kind, const char* location, const char* load_key);
    PluginFace& face() { return face_; }
    const PluginFace& face() const { return face_; }

    // The editor ("clap.gui", driven by the host's timer and the X fd).
    bool gui_supported(const char* api, bool floating) const;
    bool gui_create(const char* api, bool floating);
    void gui_destroy();
    bool gui_set_scale(double scale);
    bool gui_get_size(std::uint32_t* width, std::uint32_t* height) const;
    bool gui_set_size(std::uint32_t width, std::uint32_t height);
    bool gui_set_parent(const clap_window_t* window);
    bool gui_show();
    bool gui_hide();
    void on_timer(clap_id id);
    void on_fd(int fd);

    // The host's context menu (clap.context-menu): ours adds its items.
    bool menu_populate(const clap_context_menu_target_t* target,
                       const clap_context_menu_builder_t* builder) const;
    bool menu_perform(const clap_context_menu_target_t* target, clap_id action);

  private:
    /// Call-order faults of CLAP's own, next to the instance's.
    enum ClapFault : std::uint32_t {
        PROCESS_WHILE_INACTIVE = FIRST_SHELL_FAULT << 0,
        PROCESS_BEFORE_START = FIRST_SHELL_FAULT << 1,
        START_WHILE_INACTIVE = FIRST_SHELL_FAULT << 2,
    };
    /// Noted on any thread; a new one asks the host for a main-thread callback.
    void report_fault(std::uint32_t fault);
    /// Asks the host for a main-thread callback when a fault is new.
    void announce_faults();
    /// Logs the faults not logged yet (main thread).
    void log_faults();

    void report_latency(std::uint32_t latency);
    /// A message to the host's log, when it has one (main thread).
    void log(clap_log_severity severity, const char* message) const;

    clap_plugin_t clap_{};
    const clap_host_t* host_;
    const clap_host_latency_t* host_latency_ = nullptr;
    const clap_host_log_t* host_log_ = nullptr;
    const clap_host_params_t* host_params_ = nullptr;
    const clap_host_gui_t* host_gui_ = nullptr;
    const clap_host_state_t* host_state_ = nullptr;
    const clap_host_timer_support_t* host_timer_ = nullptr;
    const clap_host_posix_fd_support_t* host_fd_ = nullptr;
    const clap_host_preset_load_t* host_preset_load_ = nullptr;
    const clap_host_context_menu_t* host_menu_ = nullptr;

    PluginFace face_;
    std::uint32_t config_ = 0;
    std::uint32_t latency_ = 0;
    std::atomic<bool> active_{false};
    std::atomic<bool> processing_{false};
    /// The configuration of the running activation.
    double active_rate_ = 0.0;
    std::uint32_t active_min_frames_ = 0;
    std::uint32_t active_max_frames_ = 0;

    bool gui_created_ = false;
    clap_id timer_id_ = CLAP_INVALID_ID;
    int registered_fd_ = -1;
};

}  // namespace ostrel
