#pragma once

// 4x up- and downsampler: two 2x half-band stages each way. The round trip
// (with the two held-back 4x values) is a whole number of base-rate samples.

#include <array>
#include <cstddef>

#include "tarnwick/dsp/fir_lanes.h"
#include "tarnwick/dsp/fir_stage.h"

namespace tarnwick::dsp {

class Oversampler {
  public:
    static Oversampler create();

    /// One base-rate value in, four 4x values out, oldest first.
    std::array<float, 4> upsample(float u);

    /// Four 4x values in, oldest first; one base-rate value out.
    float downsample(const std::array<float, 4>& w);

    /// The most frames one block call takes.
    static constexpr std::size_t MAX_BLOCK = 64;
    /// upsample() for `frames` (at most MAX_BLOCK) values at once, bit for bit:
    /// the stages' outputs for all frames are independent dot products, so
    /// they run in SIMD lanes, each lane summing its own taps in index order
    /// (the inserted zeros contribute exact zeros and are skipped).
    void upsample_block(const float* u, std::size_t frames, std::array<float, 4>* v);
    /// downsample() for `frames` (at most MAX_BLOCK) groups at once, bit for bit.
    void downsample_block(const std::array<float, 4>* w, std::size_t frames, float* z);

    /// Clears the stored inputs and the held-back pair; the taps stay.
    void reset();
    /// True when no stored input or held-back value is a NaN or an infinity.
    bool is_finite() const;

    /// The 2x stages (63 taps) and the 4x stages (23 taps).
    using OuterStage = FirStage<63>;
    using InnerStage = FirStage<23>;
    /// 4x values held back from each upsample call.
    static constexpr std::size_t HELD_BACK = 2;
    /// The round trip's delay in 4x samples: each stage delays by its half
    /// length at its own rate (a 2x stage's counts twice), plus the held-back
    /// values.
    static constexpr std::size_t ROUND_TRIP_4X = 2 * OuterStage::half_length +
                                                 InnerStage::half_length + InnerStage::half_length +
                                                 2 * OuterStage::half_length + HELD_BACK;
    static_assert(ROUND_TRIP_4X % 4 == 0, "the round trip is whole base-rate samples");
    /// Base-rate delay of an upsample + downsample round trip.
    static constexpr std::size_t LATENCY = ROUND_TRIP_4X / 4;

    const OuterStage& first_up() const { return up_first_; }
    const InnerStage& second_up() const { return up_second_; }
    const InnerStage& first_down() const { return down_first_; }
    const OuterStage& second_down() const { return down_second_; }

    /// Frames of a stage input's phase kept before a block's first frame:
    /// enough for any stage's window.
    static constexpr std::size_t HISTORY = 32;
    /// One phase of a stage's input stream over a block, with the frames
    /// before it.
    class PhaseSequence {
      public:
        float* at0() { return data_.data() + HISTORY; }
        const float* at0() const { return data_.data() + HISTORY; }
        /// After a block of `frames`: its last HISTORY frames become the
        /// ones before frame 0.
        void keep_last(std::size_t frames);

      private:
        std::array<float, HISTORY + MAX_BLOCK> data_{};
    };

  private:
    Oversampler() = default;

    /// The stages' stored inputs as the block calls keep them, phase by
    /// phase, the newest frame just before frame 0 (the upsampler's first
    /// stage's u and its outputs a0, a1; the downsampler's w0 .. w3 and its
    /// first stage's outputs c0, c1). A block call keeps its direction's
    /// inputs here, a frame call in the stages' rings; each moves them over
    /// when it follows the other kind.
    struct UpPhases {
        PhaseSequence u, a0, a1;
    };
    struct DownPhases {
        std::array<PhaseSequence, 4> w;
        PhaseSequence c0, c1;
    };
    void up_phases_to_rings();
    void down_phases_to_rings();

    /// The terms of one stage output's sum over its input phases (the
    /// block calls'), made once from the taps.
    template <std::size_t L>
    struct PhaseTerms {
        std::array<FirTerm, L> terms{};
        std::size_t count = 0;
    };
    void plan_block_sums();

    OuterStage up_first_;
    InnerStage up_second_;
    InnerStage down_first_;
    OuterStage down_second_;
    std::array<float, HELD_BACK> held_back_{};
    UpPhases up_phases_;
    DownPhases down_phases_;
    bool up_in_phases_ = false;
    bool down_in_phases_ = false;
    std::array<PhaseTerms<OuterStage::length>, 2> up_first_terms_{};    // a0, a1
    std::array<PhaseTerms<InnerStage::length>, 4> up_second_terms_{};   // b0 .. b3
    std::array<PhaseTerms<InnerStage::length>, 2> down_first_terms_{};  // c0, c1
    PhaseTerms<OuterStage::length> down_second_terms_{};                // z
};

}  // namespace tarnwick::dsp
