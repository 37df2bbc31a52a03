#include "plugin.h"

#include "lib/float_ops.h"

namespace ostrel {

Plugin::Plugin()
    : params_(std::make_shared<PluginParams>()), shared_(std::make_shared<SharedState>()) {}

bool Plugin::initialize(std::uint32_t channel_count, float sample_rate) {
    Result<Engine> created = Engine::create(sample_rate, channel_count);
    if (!created.ok()) return false;
    Engine& engine = created.value();
    if (!engine.apply_settings(params_->settings()).ok()) return false;
    shared_->listen.store(static_cast<std::uint8_t>(ListenMode::Normal), std::memory_order_relaxed);
    meter_interval_ = tarnwick::dsp::to_count(sample_rate / 30.0f);
    engine_.emplace(std::move(engine));
    return true;
}

void Plugin::reset() {
    if (engine_) (void)engine_->reset();
    frames_since_snapshot_ = 0;
}

ListenMode Plugin::block_listen_mode() const {
    if (!params_->editor_state.showing.load(std::memory_order_relaxed)) return ListenMode::Normal;
    switch (shared_->listen.load(std::memory_order_relaxed)) {
        case 1:
            return ListenMode::Plain;
        case 2:
            return ListenMode::Delta;
        default:
            return ListenMode::Normal;
    }
}

ProcessStatus Plugin::process(const AudioBlock& block) {
    if (!engine_) return ProcessStatus::Normal;
    Engine& engine = *engine_;
    (void)engine.apply_settings(params_->settings());  // a refused record keeps the old settings
    const ListenMode listen = block_listen_mode();
    if (block.frame_count == 0 || block.channel_count == 0) return ProcessStatus::KeepAlive;

    float* left = block.channels[0];
    float* right = block.channel_count >= 2 ? block.channels[1] : nullptr;
    const bool stereo_engine = engine.channel_count() == 2;
    for (std::uint32_t i = 0; i < block.frame_count; ++i) {
        const float right_in = stereo_engine && right != nullptr ? right[i] : 0.0f;
        const StereoFrame out = engine.process_frame({left[i], right_in}, listen);
        left[i] = out[0];
        if (right != nullptr) right[i] = out[1];
        if (++frames_since_snapshot_ >= meter_interval_) {
            MeterSnapshot snapshot;
            engine.take_snapshot(snapshot);
            shared_->meters.force_push(snapshot);
            frames_since_snapshot_ = 0;
        }
    }
    return ProcessStatus::KeepAlive;
}

}  // namespace ostrel
