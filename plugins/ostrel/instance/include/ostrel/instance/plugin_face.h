#pragma once

// The one object a plug-in format's shell talks to: Ostrel's parameters,
// saved state, audio, faults and editor, with the rules every format shares.
// A shell only translates its format's calls and types into these verbs.
//
// Threads: parameter, state, editor and activation verbs on the host's main
// thread (values and texts from any thread); reset(), process() and the
// processing switch on the audio thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ostrel/instance/editor_session.h"
#include "ostrel/instance/host_faults.h"
#include "ostrel/instance/host_io.h"
#include "ostrel/instance/host_readings.h"
#include "ostrel/presets/factory_presets.h"

namespace ostrel {

class PluginFace {
  public:
    /// `editor`: make_editor_session for a plug-in with an editor, null for
    /// none. `edits_waiting` runs (on the editor's thread) after the editor
    /// queued edits for the host.
    explicit PluginFace(EditorFactory editor = nullptr, std::function<void()> edits_waiting = {});
    ~PluginFace();
    PluginFace(const PluginFace&) = delete;
    PluginFace& operator=(const PluginFace&) = delete;

    /// The plug-in's version, from the build.
    static const char* version();

    // ---- Parameters ----------------------------------------------------------------
    static std::size_t param_count();
    static const ParamDescription& param(std::size_t index);
    /// The index of the parameter with this host id, or nothing.
    static std::optional<std::size_t> param_index(std::uint32_t id);
    static double to_plain(std::size_t index, double normalized);
    /// The plain value a host shows for a normalized one: a value set as -1
    /// reads back -1 though the host kept its normalized value as a float
    /// (to_plain's mapping otherwise).
    static double shown_plain(std::size_t index, double normalized);
    static double to_normalized(std::size_t index, double plain);
    /// A value as text ("12 dB", "On"), and an entered text's value.
    static std::string param_text(std::size_t index, double normalized);
    /// The text of shown_plain's value, for hosts that keep normalized values
    /// as floats (VST3): the value set as -1 dB reads "-1 dB".
    static std::string shown_text(std::size_t index, double normalized);
    static std::optional<double> param_from_text(std::size_t index, std::string_view text);

    /// A value from the host (automation at the start of the block, in the
    /// order the host sent them, or a direct set): false for a non-finite
    /// one, which is ignored, so the last finite value wins.
    bool set_param(std::size_t index, double normalized);
    /// A control port's value (LV2), in plain units: a switch's port is on
    /// for any value above 0; a non-finite value is ignored.
    void set_param_from_port(std::size_t index, double value);
    /// The host's modulation offset (normalized; non-finite ignored).
    void modulate_param(std::size_t index, double offset);
    /// What the host shows, automates and saves: the value before modulation.
    double param_value(std::size_t index) const;
    double param_plain(std::size_t index) const;
    /// The next edit the editor made for the host, if any.
    bool next_edit(ParamEdit& edit);
    /// Sets a parameter back to its default as the user's own edit (main
    /// thread; a host's menu item): the host hears a gesture, as from the
    /// editor. False for an index out of range.
    bool edit_to_default(std::size_t index);

    // ---- Saved state ---------------------------------------------------------------
    bool save_state(const StateWriter& write) const;
    /// Applies a saved state (a project, or a preset's document). An open
    /// editor asks its host to follow a restored size.
    LoadOutcome load_state(const StateReader& read);
    /// The saved state's document alone, and loading one.
    std::string state_document() const;
    LoadOutcome load_state_document(std::string_view document);
    /// A saved state a host keeps in memory: the bytes save_state() writes
    /// (the length prefix and the document), or the document alone.
    LoadOutcome load_saved_bytes(std::string_view bytes);

    // ---- Factory presets ---------------------------------------------------------------
    static std::size_t preset_count();
    static const FactoryPreset& preset(std::size_t index);
    /// The preset with this key, or nothing.
    static std::optional<std::size_t> preset_index(std::string_view key);
    /// A preset as a saved-state document without the editor's size.
    static std::string preset_document(std::size_t index);
    /// The same as the saved state's bytes (the length prefix, the document):
    /// what a host's preset file keeps.
    static std::string preset_state(std::size_t index);
    /// Applies a preset through the saved state's load path; the editor
    /// keeps its size.
    LoadOutcome load_preset(std::size_t index);

    // ---- Audio -----------------------------------------------------------------------
    static std::uint32_t latency();
    /// The rates the engine runs at.
    static bool accepts_rate(double sample_rate);
    /// Stereo to stereo or mono to mono.
    static bool accepts_channels(std::uint32_t inputs, std::uint32_t outputs);
    /// Samples of output after the input ends: none until a block kept the
    /// output alive, then without end (the editor's meters keep running).
    std::uint32_t tail() const;
    static constexpr std::uint32_t ENDLESS_TAIL = 0xFFFFFFFFu;

    /// A new engine for the channels and rate; false (nothing changed) when
    /// the rate is refused or memory runs out.
    bool activate(std::uint32_t channel_count, double sample_rate, std::uint32_t max_frames);
    void deactivate();
    bool active() const;
    /// Offline renders never play the editor's listen selector.
    void set_offline(bool offline);
    /// The host starts sending blocks (clears the engine) or stops for now.
    void start_processing();
    void stop_processing();
    void reset();
    /// Like reset(), and the engine starts from the current values with no
    /// glide: for a host that sets values only after activating (LV2's
    /// control ports), before the first block.
    void reset_at_current_values();
    /// One block under the plug-in lock; the host's buffers may alias in any
    /// way. A null output channel refuses the block; a block longer than the
    /// activation allowed runs in pieces. Never allocates, locks beyond the
    /// plug-in lock, or blocks.
    ProcessStatus process(const HostBuffers& buffers);
    /// Writes silence to every output channel the host gave: a block the
    /// plug-in refuses must not play its input (which may share the memory).
    static void silence_outputs(const HostBuffers& buffers);

    // ---- The meters on the host's own surfaces -------------------------------------
    /// The newest meter record's readings, for the host's meters and ports
    /// (audio thread, after process); at rest while processing is stopped.
    HostReadings host_readings() const;
    /// True once after a meter record changed what the strip's picture shows
    /// (audio thread): the moment to ask the host to draw it again.
    bool take_strip_news();
    /// The strip's newest history (the one thread that draws the strip);
    /// false when nothing new came since the last take.
    bool take_strip_history(StripHistory& history);

    // ---- What the host did wrong -----------------------------------------------------
    /// Any thread; true the first time (a shell may ask for a main-thread call).
    bool report_fault(std::uint32_t fault);
    /// Whether a fault arrived since the last call (audio thread).
    bool take_unannounced_faults();
    /// Main thread: `log(fault, message)` for each fault not logged yet;
    /// `message` is null for a shell's own faults.
    void log_new_faults(const std::function<void(std::uint32_t fault, const char* message)>& log);

    // ---- The editor ----------------------------------------------------------------------
    /// A format whose editor lives in a library of its own (LV2's UI) gives
    /// the face its editor after construction, and takes it back before that
    /// library goes: detach_editor() closes and destroys it.
    void attach_editor(EditorFactory editor, std::function<void()> edits_waiting = {});
    void detach_editor();
    /// Hosts that drive the editor's frames call editor_tick() this often.
    static std::uint32_t editor_frame_period_ms();
    bool has_editor() const;
    bool editor_open() const;
    bool open_editor(std::uintptr_t parent, EditorHostCalls calls, std::string& error);
    void close_editor();
    bool hide_editor();
    bool show_editor();
    void editor_tick();
    void editor_events();
    int editor_fd() const;
    std::string editor_description() const;
    /// The open editor's window (X11 window id, HWND), or 0.
    std::uintptr_t editor_window() const;
    /// The editor's size for the host, in pixels.
    tarnwick::ui::WindowSize editor_size() const;
    /// Whether the editor can be drawn at a scale factor (above 0, finite).
    static bool usable_editor_scale(float factor);
    /// A scale factor before the editor opens (refused while it shows).
    bool set_editor_scale(float factor);
    /// A scale factor at any time: an open editor is drawn at it and asks its
    /// host for its new size.
    bool rescale_editor(float factor);
    float editor_scale() const;
    /// The host offers the editor a size (pixels): the host may not resize it,
    /// so only the size it has, or is asking the host for, is accepted.
    bool editor_size_offered(tarnwick::ui::WindowSize pixels);
    /// The display scale the system gives a host window (Windows: DPI/96),
    /// or 0 where the system says nothing.
    float editor_system_scale(std::uintptr_t window) const;
    /// The system's scale for the open editor changed (Windows DPI).
    void on_editor_system_scale(std::function<void(float)> changed);

    /// What the face holds (opaque outside the instance library).
    struct State;

  private:
    std::unique_ptr<State> state_;
};

}  // namespace ostrel
