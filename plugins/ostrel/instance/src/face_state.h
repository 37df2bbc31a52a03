#pragma once

// What one PluginFace holds: the plug-in object, the lock around its engine,
// the activation and its scratch, the host's faults, the edits for the host
// and the editor session. Private to the instance library.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "editor_context.h"
#include "ostrel/instance/plugin_face.h"
#include "plugin.h"

namespace ostrel {

struct PluginFace::State {
    Plugin plugin;
    std::mutex lock;  // around the engine's use and swap
    HostFaults faults;
    ParamEditQueue edits;
    /// Tells the shell that edits wait for the host (the editor's too).
    std::function<void()> edits_waiting;
    std::unique_ptr<EditorSession> editor;
    EditorHostCalls editor_calls;       // the open editor's, for a load's resize
    tarnwick::ui::WindowSize asking{};  // a size the host is being asked for now

    bool active = false;
    bool activated_once = false;
    std::uint32_t channel_count = 2;
    float sample_rate = 0.0f;
    std::uint32_t max_frames = 0;
    /// Room for a block's input when the host's buffers alias (sized in
    /// activate; pages a host never needs are never touched).
    std::unique_ptr<float[]> scratch;
    /// A block kept the output alive: the tail is endless from then on.
    std::atomic<bool> kept_alive{false};

    /// Swaps `engine` in under the lock; the old one comes back to be freed.
    void swap_engine(std::unique_ptr<Engine>& engine);
    /// Asks the open editor's host for a size in pixels; true when granted.
    /// While the host answers, that size is the one the editor accepts.
    bool ask_host_resize(tarnwick::ui::WindowSize pixels);
};

/// The channels a block runs on: input (null: silence) and output.
struct BlockChannels {
    const float* const* inputs;
    float* const* outputs;
    std::uint32_t count;
};

}  // namespace ostrel
