#include "instance.h"

#include <cstring>
#include <new>

#include "persisted_state.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

bool overlaps(const float* a, const float* b, std::uint32_t frames) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = frames * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

}  // namespace

Instance::Instance(std::function<void()> edits_queued)
    // The editor object lives as long as the instance; its window comes and goes.
    : editor_(std::make_unique<OstrelEditor>(plugin_.params(), plugin_.shared(),
                                             std::move(edits_queued))) {}

Instance::~Instance() {
    editor_->close_window();
}

bool Instance::activate(std::uint32_t channel_count, double sample_rate, std::uint32_t max_frames) {
    const auto rate = static_cast<float>(sample_rate);
    std::unique_ptr<Engine> engine = plugin_.build_engine(channel_count, rate);
    if (!engine) return false;
    if (max_frames != max_frames_ || !scratch_) {
        scratch_.reset(new (std::nothrow) float[2 * static_cast<std::size_t>(max_frames)]);
        if (!scratch_) {
            max_frames_ = 0;
            return false;
        }
        max_frames_ = max_frames;
    }
    swap_engine(engine);
    active_ = true;
    activated_once_ = true;
    channel_count_ = channel_count;
    sample_rate_ = rate;
    return true;
}

void Instance::swap_engine(std::unique_ptr<Engine>& engine) {
    std::lock_guard<std::mutex> guard(lock_);
    plugin_.install_engine(engine);
}

bool Instance::save_state(const StateWriter& write) const {
    return write_state_blob(write_state_document(params()), write);
}

Instance::LoadOutcome Instance::load_state(const StateReader& read) {
    LoadOutcome outcome;
    const std::optional<std::string> document = read_state_blob(read);
    if (!document) return outcome;
    const tarnwick::ui::WindowSize before = params().editor_state.size();
    if (!load_state_document(*document, params())) return outcome;
    outcome.applied = true;
    const tarnwick::ui::WindowSize after = params().editor_state.size();
    outcome.size_changed = after.width != before.width || after.height != before.height;

    // A fresh engine for the loaded values, built and reset off the lock; the
    // audio thread waits at most for the swap.
    if (!activated_once_) return outcome;
    std::unique_ptr<Engine> engine = plugin_.build_engine(channel_count_, sample_rate_);
    outcome.engine_ready = engine != nullptr;
    if (!engine) return outcome;
    {
        tarnwick::dsp::ScopedFlushToZero ftz;
        (void)engine->reset();
    }
    swap_engine(engine);
    return outcome;
}

void Instance::reset() {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(lock_);
    plugin_.reset();
}

ProcessStatus Instance::process(const HostBuffers& b) {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(lock_);
    return process_locked(b);
}

ProcessStatus Instance::process_locked(const HostBuffers& b) {
    // The output channels the engine runs on, and the input each one takes.
    float* outputs[2] = {nullptr, nullptr};
    const float* inputs[2] = {nullptr, nullptr};
    std::uint32_t channel_count = 0;
    for (std::uint32_t c = 0; c < b.output_count && c < 2 && b.outputs[c] != nullptr; ++c) {
        outputs[c] = b.outputs[c];
        if (b.inputs != nullptr && c < b.input_count) inputs[c] = b.inputs[c];
        ++channel_count;
    }
    // Processing in place is fine; any other sharing of memory between an
    // output and an input would overwrite input not yet read.
    bool through_scratch = false;
    for (std::uint32_t o = 0; o < channel_count; ++o) {
        for (std::uint32_t i = 0; i < channel_count; ++i) {
            if (inputs[i] == nullptr || (o == i && outputs[o] == inputs[i])) continue;
            if (overlaps(outputs[o], inputs[i], b.frames)) through_scratch = true;
        }
    }
    float* channels[2] = {nullptr, nullptr};
    for (std::uint32_t c = 0; c < channel_count; ++c) {
        float* dst = through_scratch ? scratch_.get() + c * static_cast<std::size_t>(max_frames_)
                                     : outputs[c];
        if (inputs[c] == nullptr) {
            std::memset(dst, 0, b.frames * sizeof(float));  // an output without input is silent
        } else if (inputs[c] != dst) {
            std::memcpy(dst, inputs[c], b.frames * sizeof(float));
        }
        channels[c] = dst;
    }
    const ProcessStatus status = plugin_.process({channels, channel_count, b.frames});
    if (through_scratch) {
        for (std::uint32_t c = 0; c < channel_count; ++c)
            std::memcpy(outputs[c], channels[c], b.frames * sizeof(float));
    }
    return status;
}

}  // namespace ostrel
