// libFuzzer target: the audio path under any sequence of parameter values,
// modulation, listen modes, resets, block sizes and samples (NaN, infinities
// and huge values included). Every output sample must be finite.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plugin.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace {

/// Reads the fuzzer's bytes as a stream of small values.
class Bytes {
  public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    float sample() {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i)
            bits = bits << 8 | byte();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr float RATES[] = {8000.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f, 384000.0f};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    ostrel::Plugin plugin;
    const std::uint32_t channels = in.byte() % 2 + 1;
    if (!plugin.initialize(channels, RATES[in.byte() % std::size(RATES)])) std::abort();
    tarnwick::dsp::ScopedFlushToZero ftz;
    plugin.reset();
    std::vector<float> left, right;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        ostrel::PluginParams& params = *plugin.params();
        switch (op % 6) {
            case 0:  // a value from the host
                params[in.byte() % ostrel::PARAM_COUNT].set_normalized(in.byte() / 255.0);
                break;
            case 1:  // modulation, beyond the range too
                params[in.byte() % ostrel::PARAM_COUNT].set_modulation((in.byte() - 128) / 64.0);
                break;
            case 2:  // the editor shows or hides, with a listen mode
                params.editor_state.showing.store((in.byte() & 1) != 0);
                plugin.shared()->listen.store(in.byte() % 4);
                break;
            case 3:
                plugin.reset();
                break;
            default: {  // a block of samples
                const std::uint32_t frames = 1u + (in.byte() | (in.byte() & 0x07) << 8);
                left.resize(frames);
                right.resize(frames);
                for (std::uint32_t i = 0; i < frames && !in.empty(); ++i) {
                    left[i] = in.sample();
                    right[i] = in.byte() < 16 ? in.sample() : 0.25f;
                }
                float* buffers[2] = {left.data(), right.data()};
                plugin.process({buffers, channels, frames});
                for (std::uint32_t i = 0; i < frames; ++i) {
                    if (!std::isfinite(left[i]) || (channels == 2 && !std::isfinite(right[i]))) {
                        std::abort();
                    }
                }
            }
        }
    }
    return 0;
}
