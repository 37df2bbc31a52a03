#include "tarnwick/dsp/oversampler.h"

namespace tarnwick::dsp {

Oversampler Oversampler::create() {
    Oversampler os;
    // Upsampling stages carry a gain of 2 to restore the level lost to the
    // inserted zeros.
    os.up_first_.set_taps(design_halfband(OuterStage::half_length, 2.0f));
    os.up_second_.set_taps(design_halfband(InnerStage::half_length, 2.0f));
    os.down_first_.set_taps(design_halfband(InnerStage::half_length, 1.0f));
    os.down_second_.set_taps(design_halfband(OuterStage::half_length, 1.0f));
    os.plan_block_sums();
    return os;
}

std::array<float, 4> Oversampler::upsample(float u) {
    if (up_in_phases_) up_phases_to_rings();
    const float a0 = up_first_.push_and_filter(u);
    const float a1 = up_first_.push_and_filter(0.0f);
    const float b0 = up_second_.push_and_filter(a0);
    const float b1 = up_second_.push_and_filter(0.0f);
    const float b2 = up_second_.push_and_filter(a1);
    const float b3 = up_second_.push_and_filter(0.0f);
    // Holding back the last two values makes the round trip a whole number of
    // base-rate samples.
    const std::array<float, 4> out{held_back_[0], held_back_[1], b0, b1};
    held_back_ = {b2, b3};
    return out;
}

float Oversampler::downsample(const std::array<float, 4>& w) {
    if (down_in_phases_) down_phases_to_rings();
    const float c0 = down_first_.push_and_filter(w[0]);
    down_first_.push(w[1]);
    const float c1 = down_first_.push_and_filter(w[2]);
    down_first_.push(w[3]);
    const float z = down_second_.push_and_filter(c0);
    down_second_.push(c1);
    return z;
}

void Oversampler::reset() {
    up_first_.reset();
    up_second_.reset();
    down_first_.reset();
    down_second_.reset();
    held_back_ = {0.0f, 0.0f};
    up_in_phases_ = false;
    down_in_phases_ = false;
}

}  // namespace tarnwick::dsp
