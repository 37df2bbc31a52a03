#pragma once

// One linear-phase FIR filter with a doubled ring: every input is written
// twice, L apart, so the newest L inputs always lie contiguous and the dot
// product needs no wrap-around test.

#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <vector>

#include "tarnwick/dsp/float_ops.h"

namespace tarnwick::dsp {

/// The Kaiser window's beta and its normaliser I0(beta) in single precision
/// (a test pins it against the series below).
inline constexpr float KAISER_BETA = 9.0f;
inline constexpr float KAISER_I0_AT_BETA = 1093.5884f;

/// The modified Bessel function I0 from fifty terms of its power series, in double.
double bessel_i0_series(float x);

/// 2M + 1 taps of a Kaiser-windowed half-band low-pass, scaled so the taps
/// sum to `gain`.
std::vector<float> design_halfband(std::size_t half_length, float gain);

template <std::size_t L>
class FirStage {
  public:
    static_assert(L % 2 == 1, "a linear-phase half-band stage has an odd length");
    static constexpr std::size_t length = L;
    /// M of the 2M + 1 taps: the stage's delay in samples at its own rate.
    static constexpr std::size_t half_length = (L - 1) / 2;

    void set_taps(std::span<const float> taps) {
        assert(taps.size() == L);
        for (std::size_t k = 0; k < L; ++k)
            taps_[k] = taps[k];
    }

    const std::array<float, L>& taps() const { return taps_; }

    void reset() {
        ring_.fill(0.0f);
        position_ = 0;
    }

    /// The stored inputs, the newest first (L of them, contiguous).
    const float* newest_first() const { return ring_.data() + position_; }
    /// Replaces the stored inputs with L values, the newest first.
    void set_inputs(const float* newest_first) {
        position_ = 0;
        for (std::size_t k = 0; k < L; ++k) {
            ring_[k] = newest_first[k];
            ring_[k + L] = newest_first[k];
        }
    }

    /// True when no stored input is a NaN or an infinity.
    bool is_finite() const { return all_finite(ring_.data(), L); }

    /// Stores a value without computing an output (decimated phases).
    void push(float value) {
        position_ = (position_ == 0 ? L : position_) - 1;
        ring_[position_] = value;
        ring_[position_ + L] = value;
    }

    /// Stores a value and returns the filter output; the newest value meets
    /// taps[0] and the products are summed in index order from +0.
    float push_and_filter(float value) {
        push(value);
        const float* window = ring_.data() + position_;
        float sum = 0.0f;
        for (std::size_t k = 0; k < L; ++k)
            sum += window[k] * taps_[k];
        return sum;
    }

  private:
    std::array<float, L> taps_{};
    std::array<float, 2 * L> ring_{};
    std::size_t position_ = 0;
};

}  // namespace tarnwick::dsp
