#pragma once

// The plug-in object: owns the engine, feeds it each block from the parameters
// and hands meter snapshots to the editor. Knows no plug-in format; the caller
// holds the plug-in lock around initialize, reset and process.

#include <atomic>
#include <cstdint>
#include <memory>

#include "ostrel/core/engine.h"
#include "ostrel/instance/host_io.h"
#include "plugin_params.h"
#include "shared_state.h"

namespace ostrel {

/// Marks functions that must never block, allocate or lock: the
/// RealtimeSanitizer build (clang) checks everything they call.
#if defined(__clang__) && defined(__has_cpp_attribute)
#if __has_cpp_attribute(clang::nonblocking)
#define OSTREL_NONBLOCKING [[clang::nonblocking]]
#endif
#endif
#ifndef OSTREL_NONBLOCKING
#define OSTREL_NONBLOCKING
#endif

/// Meter records handed to the editor per second.
inline constexpr float METER_RATE_HZ = 30.0f;

/// One audio block: `channel_count` slices of `frame_count` samples that hold
/// the input on entry and receive the output.
struct AudioBlock {
    float* const* channels;
    std::uint32_t channel_count;
    std::uint32_t frame_count;
};

/// The fast path (frames in blocks, SIMD lanes) or the per-frame reference;
/// both give the same bits.
enum class EnginePath { Fast, Reference };

class Plugin {
  public:
    Plugin();

    /// A fresh engine for the rate and channel count with the current
    /// parameters applied, or null when the engine refuses them. Allocates:
    /// call it without the plug-in lock.
    std::unique_ptr<Engine> build_engine(std::uint32_t channel_count, float sample_rate) const;
    /// Swaps `engine` in (under the plug-in lock: no allocation, no freeing);
    /// the previous engine comes back in `engine` for the caller to free
    /// after the lock.
    void install_engine(std::unique_ptr<Engine>& engine);

    /// build_engine + install_engine. On failure everything stays as it was.
    bool initialize(std::uint32_t channel_count, float sample_rate);
    void reset();
    /// Silence, starting from the current values with no glide toward them.
    void reset_at_current_values();
    ProcessStatus process(const AudioBlock& block) OSTREL_NONBLOCKING;

    const std::shared_ptr<PluginParams>& params() const { return params_; }
    const std::shared_ptr<SharedState>& shared() const { return shared_; }
    bool has_engine() const { return engine_ != nullptr; }
    std::uint64_t frames_since_snapshot() const { return frames_since_snapshot_; }
    /// The newest meter record's readings (audio thread).
    const HostReadings& readings() const { return readings_; }
    /// True once after a record changed the strip's history (audio thread).
    bool take_strip_news() {
        const bool news = strip_news_;
        strip_news_ = false;
        return news;
    }
    std::uint64_t meter_interval() const { return meter_interval_; }
    /// While the host renders offline the output is the normal signal,
    /// whatever the editor's listen selector shows.
    void set_offline(bool offline) { offline_.store(offline, std::memory_order_relaxed); }
    bool offline() const { return offline_.load(std::memory_order_relaxed); }

  private:
    ListenMode block_listen_mode() const;
    void process_reference(Engine& engine, float* left, float* right, std::uint32_t frames,
                           ListenMode listen) OSTREL_NONBLOCKING;
    void process_fast(Engine& engine, float* left, float* right, std::uint32_t frames,
                      ListenMode listen) OSTREL_NONBLOCKING;
    void publish_snapshot(Engine& engine) OSTREL_NONBLOCKING;

    std::shared_ptr<PluginParams> params_;
    std::shared_ptr<SharedState> shared_;
    std::unique_ptr<Engine> engine_;
    std::uint64_t frames_since_snapshot_ = 0;
    HostReadings readings_;
    StripHistory strip_history_;
    bool strip_news_ = false;
    std::uint64_t meter_interval_ = 1;  // set from the rate in activate
    EnginePath path_;
    std::atomic<bool> offline_{false};
};

}  // namespace ostrel
