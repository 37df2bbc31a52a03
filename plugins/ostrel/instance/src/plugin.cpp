#include "plugin.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "tarnwick/dsp/float_ops.h"

namespace ostrel {

Plugin::Plugin()
    : params_(std::make_shared<PluginParams>()),
      shared_(std::make_shared<SharedState>()),
      // The reference path on request, to compare the two through the binary.
      path_(std::getenv("OSTREL_REFERENCE_PATH") != nullptr ? EnginePath::Reference
                                                            : EnginePath::Fast) {}

namespace {

/// A non-finite input sample (from a faulty plug-in upstream) enters as 0.
inline float finite_or_zero(float x) {
    return x - x == 0.0f ? x : 0.0f;
}

}  // namespace

std::unique_ptr<Engine> Plugin::build_engine(std::uint32_t channel_count, float sample_rate) const {
    Result<Engine> created = Engine::create(sample_rate, channel_count);
    if (!created.ok()) return nullptr;
    if (!created.value().apply_settings(params_->settings()).ok()) return nullptr;
    return std::make_unique<Engine>(std::move(created.value()));
}

void Plugin::install_engine(std::unique_ptr<Engine>& engine) {
    shared_->listen.store(static_cast<std::uint8_t>(ListenMode::Normal), std::memory_order_relaxed);
    meter_interval_ = tarnwick::dsp::to_count(engine->sample_rate() / METER_RATE_HZ);
    frames_since_snapshot_ = 0;
    engine_.swap(engine);
}

bool Plugin::initialize(std::uint32_t channel_count, float sample_rate) {
    std::unique_ptr<Engine> engine = build_engine(channel_count, sample_rate);
    if (!engine) return false;
    install_engine(engine);
    return true;
}

void Plugin::reset() {
    if (engine_) (void)engine_->reset();
    frames_since_snapshot_ = 0;
}

void Plugin::reset_at_current_values() {
    if (engine_) (void)engine_->apply_settings(params_->settings());
    reset();
}

ListenMode Plugin::block_listen_mode() const {
    // Acquire pairs with the editor's release: a window seen showing comes
    // with the listen mode it was opened with, or a later one.
    if (offline()) return ListenMode::Normal;
    if (!params_->editor_state.showing.load(std::memory_order_acquire)) return ListenMode::Normal;
    return listen_mode_from(shared_->listen.load(std::memory_order_relaxed));
}

ProcessStatus Plugin::process(const AudioBlock& block) OSTREL_NONBLOCKING {
    if (!engine_) return ProcessStatus::Normal;
    shared_->audio_stopped.store(false, std::memory_order_relaxed);
    shared_->blocks_processed.fetch_add(1, std::memory_order_relaxed);
    Engine& engine = *engine_;
    (void)engine.apply_settings(params_->settings());  // a refused record keeps the old settings
    const ListenMode listen = block_listen_mode();
    if (block.frame_count == 0 || block.channel_count == 0) return ProcessStatus::KeepAlive;

    float* left = block.channels[0];
    float* right = block.channel_count >= 2 ? block.channels[1] : nullptr;
    if (path_ == EnginePath::Reference) {
        process_reference(engine, left, right, block.frame_count, listen);
    } else {
        process_fast(engine, left, right, block.frame_count, listen);
    }

    // A huge input can still overflow inside the signal path; once a state is
    // not finite it would never recover, so start the engine afresh and keep
    // this block's non-finite samples out of the host.
    if (!engine.state_is_finite()) {
        (void)engine.reset();
        for (std::uint32_t c = 0; c < block.channel_count; ++c) {
            float* samples = block.channels[c];
            for (std::uint32_t i = 0; i < block.frame_count; ++i)
                samples[i] = finite_or_zero(samples[i]);
        }
    }
    return ProcessStatus::KeepAlive;
}

void Plugin::publish_snapshot(Engine& engine) {
    MeterSnapshot snapshot;
    engine.take_snapshot(snapshot);
    shared_->meters.publish(snapshot);
    readings_ = host_readings_of(snapshot);
    if (strip_history_.push(StripReading::of(readings_))) {
        shared_->strip.publish(strip_history_);
        strip_news_ = true;
    }
    frames_since_snapshot_ = 0;
}

void Plugin::process_reference(Engine& engine, float* left, float* right, std::uint32_t frames,
                               ListenMode listen) {
    const bool stereo_engine = engine.channel_count() == 2;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float right_in = stereo_engine && right != nullptr ? finite_or_zero(right[i]) : 0.0f;
        const StereoFrame out = engine.process_frame({finite_or_zero(left[i]), right_in}, listen);
        left[i] = out[0];
        if (right != nullptr) right[i] = out[1];
        if (++frames_since_snapshot_ >= meter_interval_) publish_snapshot(engine);
    }
}

void Plugin::process_fast(Engine& engine, float* left, float* right, std::uint32_t frames,
                          ListenMode listen) {
    const bool stereo_engine = engine.channel_count() == 2;
    for (std::uint32_t i = 0; i < frames; ++i)
        left[i] = finite_or_zero(left[i]);
    if (right != nullptr) {
        for (std::uint32_t i = 0; i < frames; ++i)
            right[i] =
                stereo_engine ? finite_or_zero(right[i]) : 0.0f;  // a mono engine's right is 0
    }
    // A stereo engine handed one channel hears silence on the right, a
    // stack buffer's worth at a time.
    constexpr std::size_t SILENT_RIGHT_FRAMES = 256;
    std::array<float, SILENT_RIGHT_FRAMES> silent_right;
    for (std::uint32_t done = 0; done < frames;) {
        // Up to the next meter record, so it sees exactly the frames before it.
        std::uint32_t n = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(frames - done, meter_interval_ - frames_since_snapshot_));
        float* r = nullptr;
        if (stereo_engine) {
            if (right != nullptr) {
                r = right + done;
            } else {
                n = std::min<std::uint32_t>(n, static_cast<std::uint32_t>(silent_right.size()));
                silent_right.fill(0.0f);
                r = silent_right.data();
            }
        }
        engine.process_frames(left + done, r, n, listen);
        done += n;
        frames_since_snapshot_ += n;
        if (frames_since_snapshot_ >= meter_interval_) publish_snapshot(engine);
    }
}

}  // namespace ostrel
