#pragma once

// A small offline CLAP host: loads a plug-in library, creates an instance,
// offers the host extensions a well-behaved host offers, drives processing
// and records every call that breaks CLAP's thread rules.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tarnwick/clap/extensions_1_2.h"
#include "tarnwick/clap/host_surfaces_1_2.h"
#include "tarnwick/clap/presets_1_2.h"

namespace tarnwick::host {

/// While alive, the current thread plays the host's main thread (a host may
/// run main-thread work, such as loading a project, on a thread of its own).
class MainThreadRole {
  public:
    MainThreadRole();
    ~MainThreadRole();
    MainThreadRole(const MainThreadRole&) = delete;
    MainThreadRole& operator=(const MainThreadRole&) = delete;
};

/// A loaded plug-in library with its entry initialised.
class PluginLibrary {
  public:
    /// Loads `path`; on failure returns null and sets `error`.
    static std::unique_ptr<PluginLibrary> open(const std::string& path, std::string& error);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    const clap_plugin_entry_t& entry() const { return *entry_; }
    const std::string& path() const { return path_; }
    const clap_plugin_factory_t* factory() const { return factory_; }

  private:
    PluginLibrary() = default;
    void* handle_ = nullptr;
    std::string path_;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
};

/// A parameter event the plug-in sent to the host.
struct OutputEvent {
    std::uint16_t type;  ///< CLAP_EVENT_PARAM_VALUE, _GESTURE_BEGIN or _GESTURE_END
    clap_id id;
    double value;
};

/// One parameter event queued for the next process or flush.
struct ParamChange {
    clap_id id;
    double value;
    bool is_modulation = false;
    std::uint32_t time = 0;  ///< frame within the block (events must come in time order)
    std::uint16_t space_id = CLAP_CORE_EVENT_SPACE_ID;
};

/// One plug-in instance inside our host.
class HostedPlugin {
  public:
    /// Creates the plug-in with `plugin_id` (the factory's first when empty).
    /// Without `timer_support` the host offers no clap.timer-support, as some
    /// hosts' scanners do.
    static std::unique_ptr<HostedPlugin> create(const PluginLibrary& library,
                                                const std::string& plugin_id, std::string& error,
                                                bool timer_support = true,
                                                bool context_menu = true);
    ~HostedPlugin();
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    const clap_plugin_t* plugin() const { return plugin_; }
    template <class T>
    const T* extension(const char* id) const {
        return static_cast<const T*>(plugin_->get_extension(plugin_, id));
    }

    bool activate(double sample_rate, std::uint32_t min_frames, std::uint32_t max_frames);
    /// Destroys the plug-in now (as a host may, without closing its editor
    /// first); what it left registered stays visible in `timers` and `fds`.
    void destroy();
    void deactivate();
    bool start_processing();
    void stop_processing();
    void reset();

    /// Runs process with a block the caller built (queued events are not
    /// added), marked as an audio-thread call.
    clap_process_status process_raw(const clap_process_t& process);

    /// Processes one block of `channels` non-interleaved channels; the input
    /// and output buffers are separate unless `in_place`.
    clap_process_status process(std::vector<std::vector<float>>& inputs,
                                std::vector<std::vector<float>>& outputs, std::uint32_t frames,
                                bool in_place = false);

    /// Queues a parameter value (normalized as the plug-in reports it).
    void queue(const ParamChange& change) { pending_.push_back(change); }
    /// Queues an event as given, after the queued changes (the caller keeps
    /// it alive until the next process or flush).
    void queue_raw(const clap_event_header_t* event) { pending_raw_.push_back(event); }
    /// Hands queued changes to the plug-in through params.flush.
    void flush();
    /// Loads a preset through the plug-in's preset-load extension; false
    /// when it has none or refuses (what it told the host is in `log`).
    bool load_preset(std::uint32_t location_kind, const char* location, const char* load_key);
    /// Runs on_main_thread if the plug-in asked for it since the last call,
    /// as a host's main loop would.
    void run_main_thread_callback();

    /// The plug-in's state; `chunk` limits each write the plug-in may make.
    std::optional<std::vector<std::uint8_t>> save_state(std::uint64_t chunk = UINT64_MAX);
    bool load_state(const std::vector<std::uint8_t>& blob, std::uint64_t chunk = UINT64_MAX);

    std::optional<clap_id> find_param(const std::string& key) const;
    /// Selects the audio-ports configuration whose main input has `channels`
    /// (a plug-in without configurations is stereo).
    bool select_channels(std::uint32_t channels);
    /// Sets a parameter by its text through the plug-in's text entry and
    /// params.flush; false with `error` when it is unknown or refused.
    bool set_text(const std::string& name, const std::string& text, std::string& error);
    std::uint32_t latency() const;

    // What the plug-in asked of the host.
    int latency_changed = 0;
    int restart_requests = 0;
    int rescans = 0;
    int flush_requests = 0;
    int dirty_marks = 0;
    int presets_loaded = 0;                 ///< preset_load.loaded calls
    std::atomic<int> callback_requests{0};  ///< may come from the audio thread
    std::vector<std::string> violations;
    std::vector<std::string> log;

    // What the plug-in's editor registered with the host.
    struct Timer {
        clap_id id;
        std::uint32_t period_ms;
    };
    std::vector<Timer> timers;
    std::vector<int> fds;
    /// Answers the editor's resize requests (pixels); refused when unset.
    std::function<bool(std::uint32_t, std::uint32_t)> on_request_resize;
    int resize_requests = 0;
    /// Parameter events the plug-in output from process and flush.
    std::vector<OutputEvent> output_events;
    /// The host's context menu (clap.context-menu): offered unless turned
    /// off; each popup the plug-in asked for (parameter, pixels in its
    /// window) and the items the plug-in adds to that parameter's menu.
    bool offer_context_menu = true;
    struct MenuRequest {
        clap_id param;
        std::int32_t x, y;
        std::vector<std::string> plugin_items;
    };
    std::vector<MenuRequest> menu_requests;

  private:
    HostedPlugin();
    static HostedPlugin& from(const clap_host_t* host) {
        return *static_cast<HostedPlugin*>(host->host_data);
    }
    void require_main(const char* what);
    const void* host_extension(const char* id) const;
    /// The labels the plug-in adds to its menu for `target`.
    std::vector<std::string> plugin_menu_items(const clap_context_menu_target_t& target) const;
    /// A host extension by id from one of the groups below (null if none).
    struct ExtensionEntry {
        const char* id;
        const void* extension;
    };
    /// Thread check, log, latency, params, state, audio ports, tail.
    static std::span<const ExtensionEntry> reporting_extensions();
    /// Timers, file descriptors and the editor's requests.
    static std::span<const ExtensionEntry> editor_extensions();

    clap_host_t host_{};
    const clap_plugin_t* plugin_ = nullptr;
    std::vector<ParamChange> pending_;
    std::vector<const clap_event_header_t*> pending_raw_;
    bool active_ = false;
    bool in_activate_ = false;
    bool timer_support_ = true;
    bool processing_ = false;
    int callbacks_run_ = 0;
};

}  // namespace tarnwick::host
