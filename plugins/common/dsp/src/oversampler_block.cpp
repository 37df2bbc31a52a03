// The oversampler's block calls: the same sums as upsample() and downsample()
// frame by frame, with each stage's outputs for the whole block computed side
// by side. The stages' rings hold the state in both cases, so the two kinds
// of call can follow each other freely.
//
// Streams, per base-rate frame m:
//   first up stage in:   u[m], 0                   -> a0[m], a1[m]
//   second up stage in:  a0[m], 0, a1[m], 0         -> b0[m] .. b3[m]
//   first down stage in: w0[m], w1[m], w2[m], w3[m] -> c0[m] (after w0), c1[m] (after w2)
//   second down stage in: c0[m], c1[m]              -> z[m] (after c0)
// A product with an inserted zero is an exact zero, and adding it changes no
// sum (a sum that starts at +0 is never -0), so those terms are left out.

#include <array>
#include <vector>

#include "tarnwick/dsp/fir_lanes.h"
#include "tarnwick/dsp/oversampler.h"

namespace tarnwick::dsp {
namespace {

/// Enough earlier frames for any stage's window.
constexpr std::size_t HISTORY = 32;

/// One sequence over the block with earlier frames before it.
class Sequence {
  public:
    float* at0() { return data_.data() + HISTORY; }
    const float* at0() const { return data_.data() + HISTORY; }
    /// Frame `m`, which may lie before the block (m < 0).
    float& operator[](std::ptrdiff_t m) {
        return data_[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(HISTORY) + m)];
    }

  private:
    std::array<float, HISTORY + Oversampler::MAX_BLOCK> data_{};
};

/// Terms of the sum Σ_k taps[k] * stream[t - k] when the stream at t - k
/// is `phases[(p - k) mod P]` shifted back by whole frames; `p` is the phase
/// of t, P the number of phases per frame. Phases that are inserted zeros are
/// null and skipped.
template <std::size_t L>
std::size_t stream_terms(const std::array<float, L>& taps, const float* const* phases,
                         std::size_t phase_count, std::size_t p, FirTerm* out) {
    std::size_t n = 0;
    for (std::size_t k = 0; k < L; ++k) {
        // t - k = P*m + p - k; write p - k = P*(-back) + r with 0 <= r < P.
        const std::size_t back = (k + phase_count - 1 - p) / phase_count;
        const std::size_t r = p + back * phase_count - k;
        if (phases[r] == nullptr) continue;
        out[n++] = FirTerm{taps[k], phases[r], back};
    }
    return n;
}

/// One stage's outputs at phase `p` for `frames` frames.
template <std::size_t L>
void stage_outputs(const std::array<float, L>& taps, const float* const* phases,
                   std::size_t phase_count, std::size_t p, float* out, std::size_t frames) {
    std::array<FirTerm, L> terms{};
    const std::size_t count = stream_terms(taps, phases, phase_count, p, terms.data());
    fir_terms(terms.data(), count, out, frames);
}

/// The stream value at phase `r` of frame `m`, or 0 for an inserted zero.
inline float stream_value(Sequence* const* phases, std::size_t phase_count, std::ptrdiff_t index) {
    const auto P = static_cast<std::ptrdiff_t>(phase_count);
    const std::ptrdiff_t m = index >= 0 ? index / P : -((-index + P - 1) / P);
    const std::ptrdiff_t r = index - m * P;
    Sequence* s = phases[r];
    return s == nullptr ? 0.0f : (*s)[m];
}

/// Reads a stage's stored inputs into the phase sequences before frame 0.
/// `last` is the stream index of the newest stored input (relative to
/// frame 0's first phase).
template <std::size_t L>
void read_history(const FirStage<L>& stage, Sequence* const* phases, std::size_t phase_count,
                  std::ptrdiff_t last) {
    for (std::size_t k = 0; k < L; ++k) {
        const std::ptrdiff_t index = last - static_cast<std::ptrdiff_t>(k);
        const auto P = static_cast<std::ptrdiff_t>(phase_count);
        const std::ptrdiff_t m = -((-index + P - 1) / P);
        const std::ptrdiff_t r = index - m * P;
        if (phases[r] != nullptr && -m <= static_cast<std::ptrdiff_t>(HISTORY))
            (*phases[r])[m] = stage.newest(k);
    }
}

/// Stores the newest L stream values ending at stream index `last` in a stage.
template <std::size_t L>
void write_history(FirStage<L>& stage, Sequence* const* phases, std::size_t phase_count,
                   std::ptrdiff_t last) {
    std::array<float, L> newest_first{};
    for (std::size_t k = 0; k < L; ++k)
        newest_first[k] = stream_value(phases, phase_count, last - static_cast<std::ptrdiff_t>(k));
    stage.set_inputs(newest_first.data());
}

}  // namespace

void Oversampler::upsample_block(const float* u_in, std::size_t frames, std::array<float, 4>* v) {
    // First stage: stream u, 0.
    Sequence u, a0, a1;
    Sequence* first_phases[2] = {&u, nullptr};
    read_history(up_first_, first_phases, 2, -1);
    for (std::size_t m = 0; m < frames; ++m)
        u.at0()[m] = u_in[m];
    const float* first_in[2] = {u.at0(), nullptr};
    stage_outputs(up_first_.taps(), first_in, 2, 0, a0.at0(), frames);
    stage_outputs(up_first_.taps(), first_in, 2, 1, a1.at0(), frames);

    // Second stage: stream a0, 0, a1, 0.
    Sequence* second_phases[4] = {&a0, nullptr, &a1, nullptr};
    read_history(up_second_, second_phases, 4, -1);
    const float* second_in[4] = {a0.at0(), nullptr, a1.at0(), nullptr};
    std::array<std::array<float, MAX_BLOCK>, 4> b{};
    for (std::size_t p = 0; p < 4; ++p)
        stage_outputs(up_second_.taps(), second_in, 4, p, b[p].data(), frames);

    // Two values held back from each frame to the next.
    for (std::size_t m = 0; m < frames; ++m) {
        v[m] = {held_back_[0], held_back_[1], b[0][m], b[1][m]};
        held_back_ = {b[2][m], b[3][m]};
    }
    const auto last_frame = static_cast<std::ptrdiff_t>(frames) - 1;
    write_history(up_first_, first_phases, 2, 2 * last_frame + 1);
    write_history(up_second_, second_phases, 4, 4 * last_frame + 3);
}

void Oversampler::downsample_block(const std::array<float, 4>* w_in, std::size_t frames, float* z) {
    // First stage: stream w0, w1, w2, w3; outputs after w0 and after w2.
    Sequence w[4];
    Sequence* first_phases[4] = {&w[0], &w[1], &w[2], &w[3]};
    read_history(down_first_, first_phases, 4, -1);
    for (std::size_t m = 0; m < frames; ++m) {
        for (std::size_t r = 0; r < 4; ++r)
            w[r].at0()[m] = w_in[m][r];
    }
    const float* first_in[4] = {w[0].at0(), w[1].at0(), w[2].at0(), w[3].at0()};
    Sequence c0, c1;
    stage_outputs(down_first_.taps(), first_in, 4, 0, c0.at0(), frames);
    stage_outputs(down_first_.taps(), first_in, 4, 2, c1.at0(), frames);

    // Second stage: stream c0, c1; output after c0.
    Sequence* second_phases[2] = {&c0, &c1};
    read_history(down_second_, second_phases, 2, -1);
    const float* second_in[2] = {c0.at0(), c1.at0()};
    stage_outputs(down_second_.taps(), second_in, 2, 0, z, frames);

    const auto last_frame = static_cast<std::ptrdiff_t>(frames) - 1;
    write_history(down_first_, first_phases, 4, 4 * last_frame + 3);
    write_history(down_second_, second_phases, 2, 2 * last_frame + 1);
}

}  // namespace tarnwick::dsp
