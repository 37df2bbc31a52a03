#pragma once

// 4x up- and downsampler: two 2x half-band stages each way. The round trip
// (with the two held-back 4x values) is exactly 37 base-rate samples.

#include <array>
#include <cstddef>

#include "tarnwick/dsp/fir_stage.h"

namespace tarnwick::dsp {

/// Base-rate delay of an upsample + downsample round trip.
inline constexpr std::size_t OVERSAMPLER_LATENCY = 37;

class Oversampler {
  public:
    static Oversampler create();

    /// One base-rate value in, four 4x values out, oldest first.
    std::array<float, 4> upsample(float u);

    /// Four 4x values in, oldest first; one base-rate value out.
    float downsample(const std::array<float, 4>& w);

    /// Clears rings, positions and the held-back pair; the taps stay.
    void reset();
    /// True when no ring value or held-back value is a NaN or an infinity.
    bool is_finite() const;

    const FirStage<63>& first_up() const { return up_first_; }
    const FirStage<23>& second_up() const { return up_second_; }
    const FirStage<23>& first_down() const { return down_first_; }
    const FirStage<63>& second_down() const { return down_second_; }

  private:
    Oversampler() = default;

    FirStage<63> up_first_;
    FirStage<23> up_second_;
    FirStage<23> down_first_;
    FirStage<63> down_second_;
    std::array<float, 2> held_back_{};
};

}  // namespace tarnwick::dsp
