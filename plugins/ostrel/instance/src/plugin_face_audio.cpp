// PluginFace: activation, the processing switch and audio blocks, with the
// checks every format's host needs at the door (null buffers, blocks longer
// than promised, buffers that share memory).

#include <algorithm>
#include <cstring>
#include <new>

#include "face_state.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel {
namespace {

bool overlaps(const float* a, const float* b, std::uint32_t frames) {
    const auto x = reinterpret_cast<std::uintptr_t>(a);
    const auto y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = frames * sizeof(float);
    return x < y + bytes && y < x + bytes;
}

/// Processing in place is fine; any other sharing of memory between an
/// output and an input would overwrite input not yet read.
bool needs_scratch(const BlockChannels& ch, std::uint32_t frames) OSTREL_NONBLOCKING {
    for (std::uint32_t o = 0; o < ch.count; ++o) {
        for (std::uint32_t i = 0; i < ch.count; ++i) {
            if (ch.inputs[i] == nullptr || (o == i && ch.outputs[o] == ch.inputs[i])) continue;
            if (overlaps(ch.outputs[o], ch.inputs[i], frames)) return true;
        }
    }
    return false;
}

void silence(const HostBuffers& b) OSTREL_NONBLOCKING {
    if (b.outputs == nullptr) return;
    for (std::uint32_t c = 0; c < b.output_count; ++c) {
        if (b.outputs[c] != nullptr) std::memset(b.outputs[c], 0, b.frames * sizeof(float));
    }
}

/// At most `piece` frames (the scratch holds two channels of that).
ProcessStatus process_piece(Plugin& plugin, float* scratch, std::uint32_t piece,
                            const BlockChannels& ch, std::uint32_t frames) OSTREL_NONBLOCKING {
    const bool through_scratch = needs_scratch(ch, frames);
    float* channels[2] = {nullptr, nullptr};
    for (std::uint32_t c = 0; c < ch.count; ++c) {
        float* dst =
            through_scratch ? scratch + c * static_cast<std::size_t>(piece) : ch.outputs[c];
        if (ch.inputs[c] == nullptr) {
            std::memset(dst, 0, frames * sizeof(float));  // an output without input is silent
        } else if (ch.inputs[c] != dst) {
            std::memcpy(dst, ch.inputs[c], frames * sizeof(float));
        }
        channels[c] = dst;
    }
    const ProcessStatus status = plugin.process({channels, ch.count, frames});
    if (through_scratch) {
        for (std::uint32_t c = 0; c < ch.count; ++c)
            std::memcpy(ch.outputs[c], channels[c], frames * sizeof(float));
    }
    return status;
}

/// process() inside the lock: nothing here blocks, allocates or locks.
ProcessStatus process_locked(PluginFace::State& s, const HostBuffers& b) OSTREL_NONBLOCKING {
    if (s.max_frames == 0) {  // never activated
        silence(b);
        return ProcessStatus::Refused;
    }
    // The output channels the engine runs on (a null one refuses the block:
    // there is nowhere to write), and the input each one takes (a missing
    // input is silence).
    const std::uint32_t channel_count = std::min<std::uint32_t>(b.output_count, 2);
    float* outputs[2] = {nullptr, nullptr};
    const float* inputs[2] = {nullptr, nullptr};
    for (std::uint32_t c = 0; c < channel_count; ++c) {
        outputs[c] = b.outputs != nullptr ? b.outputs[c] : nullptr;
        if (outputs[c] == nullptr) {
            s.faults.report(NULL_OUTPUT_BUFFER);
            silence(b);
            return ProcessStatus::Refused;
        }
        if (b.inputs != nullptr && c < b.input_count) inputs[c] = b.inputs[c];
    }
    const BlockChannels channels{inputs, outputs, channel_count};
    if (b.frames <= s.max_frames)
        return process_piece(s.plugin, s.scratch.get(), s.max_frames, channels, b.frames);

    // A longer block than the host activated us for runs in pieces of the
    // activated length: the engine carries on exactly as with legal blocks.
    s.faults.report(BLOCK_TOO_LONG);
    if (needs_scratch(channels, b.frames)) {
        // Pieces written through other channels' input would overwrite input
        // a later piece still needs: silence instead of garbage.
        s.faults.report(ALIASED_BLOCK_TOO_LONG);
        for (std::uint32_t c = 0; c < channel_count; ++c)
            std::memset(outputs[c], 0, b.frames * sizeof(float));
        return ProcessStatus::Refused;
    }
    ProcessStatus status = ProcessStatus::KeepAlive;
    for (std::uint32_t done = 0; done < b.frames;) {
        const std::uint32_t n = std::min(b.frames - done, s.max_frames);
        const float* piece_in[2] = {inputs[0] ? inputs[0] + done : nullptr,
                                    inputs[1] ? inputs[1] + done : nullptr};
        float* piece_out[2] = {outputs[0] ? outputs[0] + done : nullptr,
                               outputs[1] ? outputs[1] + done : nullptr};
        status = process_piece(s.plugin, s.scratch.get(), s.max_frames,
                               {piece_in, piece_out, channel_count}, n);
        done += n;
    }
    return status;
}

}  // namespace

void PluginFace::State::swap_engine(std::unique_ptr<Engine>& engine) {
    std::lock_guard<std::mutex> guard(lock);
    plugin.install_engine(engine);
}

std::uint32_t PluginFace::latency() {
    return LATENCY_SAMPLES;
}

bool PluginFace::accepts_rate(double sample_rate) {
    return sample_rate >= static_cast<double>(MIN_SAMPLE_RATE) &&
           sample_rate <= static_cast<double>(MAX_SAMPLE_RATE);
}

bool PluginFace::accepts_channels(std::uint32_t inputs, std::uint32_t outputs) {
    return inputs == outputs && (inputs == 1 || inputs == 2);
}

std::uint32_t PluginFace::tail() const {
    return state_->kept_alive.load() ? ENDLESS_TAIL : 0u;
}

bool PluginFace::activate(std::uint32_t channel_count, double sample_rate,
                          std::uint32_t max_frames) {
    State& s = *state_;
    const auto rate = static_cast<float>(sample_rate);
    std::unique_ptr<Engine> engine = s.plugin.build_engine(channel_count, rate);
    if (!engine) return false;
    // A host that promises blocks of 0 frames gets pieces of one.
    max_frames = std::max(max_frames, 1u);
    if (max_frames != s.max_frames || !s.scratch) {
        s.scratch.reset(new (std::nothrow) float[2 * static_cast<std::size_t>(max_frames)]);
        if (!s.scratch) {
            s.max_frames = 0;
            return false;
        }
        s.max_frames = max_frames;
    }
    s.swap_engine(engine);
    s.active = true;
    s.activated_once = true;
    s.channel_count = channel_count;
    s.sample_rate = rate;
    s.kept_alive.store(false);
    return true;
}

void PluginFace::deactivate() {
    state_->active = false;
    stop_processing();
}

bool PluginFace::active() const {
    return state_->active;
}

void PluginFace::set_offline(bool offline) {
    state_->plugin.set_offline(offline);
}

void PluginFace::start_processing() {
    state_->kept_alive.store(false);
    reset();
}

void PluginFace::stop_processing() {
    // The editor's meters rest until blocks come again.
    state_->plugin.shared()->audio_stopped.store(true, std::memory_order_relaxed);
}

void PluginFace::reset() {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->plugin.reset();
}

void PluginFace::reset_at_current_values() {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->plugin.reset_at_current_values();
}

void PluginFace::silence_outputs(const HostBuffers& buffers) {
    silence(buffers);
}

ProcessStatus PluginFace::process(const HostBuffers& buffers) {
    tarnwick::dsp::ScopedFlushToZero ftz;
    ProcessStatus status;
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        status = process_locked(*state_, buffers);
    }
    if (status == ProcessStatus::KeepAlive) state_->kept_alive.store(true);
    return status;
}

HostReadings PluginFace::host_readings() const {
    const Plugin& plugin = state_->plugin;
    if (plugin.shared()->audio_stopped.load(std::memory_order_relaxed)) return {};
    return plugin.readings();
}

bool PluginFace::take_strip_news() {
    return state_->plugin.take_strip_news();
}

bool PluginFace::take_strip_history(StripHistory& history) {
    return state_->plugin.shared()->strip.take(history);
}

}  // namespace ostrel
