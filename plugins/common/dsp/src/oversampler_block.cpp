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

#include "tarnwick/dsp/fir_lanes.h"
#include "tarnwick/dsp/oversampler.h"

namespace tarnwick::dsp {
namespace {

/// Enough earlier frames for any stage's window.
constexpr std::size_t HISTORY = 32;

/// One sequence over the block with earlier frames before it. Left
/// uninitialised: the history moves below fill every earlier frame a sum
/// reads, and the sums fill the block's frames before anything reads them.
class Sequence {
  public:
    float* at0() { return data_.data() + HISTORY; }
    const float* at0() const { return data_.data() + HISTORY; }

  private:
    std::array<float, HISTORY + Oversampler::MAX_BLOCK> data_;
};

/// Where the stream values of phase r of P lie among a stage's stored
/// inputs when the newest of them has stream index `last`: the first such
/// input (0 the newest) and the frame it belongs to; every P-th input after
/// it belongs to the frame before. P a power of two.
template <std::size_t P>
struct PhaseRun {
    std::size_t first;
    std::ptrdiff_t frame;
    PhaseRun(std::ptrdiff_t last, std::size_t r) {
        static_assert((P & (P - 1)) == 0);
        constexpr auto mask = static_cast<std::ptrdiff_t>(P - 1);
        first = static_cast<std::size_t>((last - static_cast<std::ptrdiff_t>(r)) & mask);
        // Exact: last - first is phase r of its frame.
        frame = (last - static_cast<std::ptrdiff_t>(first) - static_cast<std::ptrdiff_t>(r)) /
                static_cast<std::ptrdiff_t>(P);
    }
};

/// Reads a stage's stored inputs into the phase sequences before frame 0.
/// `last` is the stream index of the newest stored input (before frame 0).
template <std::size_t P, std::size_t L>
void read_history(const FirStage<L>& stage, const std::array<Sequence*, P>& phases,
                  std::ptrdiff_t last) {
    static_assert((L + P - 1) / P <= HISTORY);
    const float* newest = stage.newest_first();
    for (std::size_t r = 0; r < P; ++r) {
        if (phases[r] == nullptr) continue;
        const PhaseRun<P> run(last, r);
        float* at = phases[r]->at0() + run.frame;
        for (std::size_t k = run.first; k < L; k += P)
            *at-- = newest[k];
    }
}

/// Stores the newest L stream values ending at stream index `last` in a stage
/// (an inserted zero's phase as zeros).
template <std::size_t P, std::size_t L>
void write_history(FirStage<L>& stage, const std::array<Sequence*, P>& phases,
                   std::ptrdiff_t last) {
    std::array<float, L> newest_first;
    for (std::size_t r = 0; r < P; ++r) {
        const PhaseRun<P> run(last, r);
        if (phases[r] == nullptr) {
            for (std::size_t k = run.first; k < L; k += P)
                newest_first[k] = 0.0f;
            continue;
        }
        const float* at = phases[r]->at0() + run.frame;
        for (std::size_t k = run.first; k < L; k += P)
            newest_first[k] = *at--;
    }
    stage.set_inputs(newest_first.data());
}

/// Each phase's sequence at frame 0 (null for an inserted zero).
template <std::size_t P>
std::array<const float*, P> starts(const std::array<Sequence*, P>& phases) {
    std::array<const float*, P> out{};
    for (std::size_t r = 0; r < P; ++r)
        out[r] = phases[r] != nullptr ? phases[r]->at0() : nullptr;
    return out;
}

/// The terms of Σ_k taps[k] * stream[t - k] for outputs at phase `p` of P,
/// where stream index t - k = P*m + p - k is phase r of frame m - back;
/// phases that are inserted zeros (`zero[r]`) are left out.
template <std::size_t L, std::size_t P>
void make_terms(const std::array<float, L>& taps, const std::array<bool, P>& zero, std::size_t p,
                std::array<FirTerm, L>& terms, std::size_t& count) {
    count = 0;
    for (std::size_t k = 0; k < L; ++k) {
        const std::size_t back = (k + P - 1 - p) / P;
        const std::size_t r = p + back * P - k;
        if (zero[r]) continue;
        terms[count++] =
            FirTerm{taps[k], static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(back)};
    }
}

}  // namespace

void Oversampler::plan_block_sums() {
    for (std::size_t p = 0; p < 2; ++p)
        make_terms<OuterStage::length, 2>(up_first_.taps(), {false, true}, p,
                                          up_first_terms_[p].terms, up_first_terms_[p].count);
    for (std::size_t p = 0; p < 4; ++p)
        make_terms<InnerStage::length, 4>(up_second_.taps(), {false, true, false, true}, p,
                                          up_second_terms_[p].terms, up_second_terms_[p].count);
    for (std::size_t i = 0; i < 2; ++i)
        make_terms<InnerStage::length, 4>(down_first_.taps(), {false, false, false, false}, 2 * i,
                                          down_first_terms_[i].terms, down_first_terms_[i].count);
    make_terms<OuterStage::length, 2>(down_second_.taps(), {false, false}, 0,
                                      down_second_terms_.terms, down_second_terms_.count);
}

void Oversampler::upsample_block(const float* u_in, std::size_t frames, std::array<float, 4>* v) {
    // First stage: stream u, 0.
    Sequence u, a0, a1;
    const std::array<Sequence*, 2> first_phases{&u, nullptr};
    read_history(up_first_, first_phases, -1);
    for (std::size_t m = 0; m < frames; ++m)
        u.at0()[m] = u_in[m];
    const auto first_in = starts(first_phases);
    fir_terms(up_first_terms_[0].terms.data(), up_first_terms_[0].count, first_in.data(), a0.at0(),
              frames);
    fir_terms(up_first_terms_[1].terms.data(), up_first_terms_[1].count, first_in.data(), a1.at0(),
              frames);

    // Second stage: stream a0, 0, a1, 0.
    const std::array<Sequence*, 4> second_phases{&a0, nullptr, &a1, nullptr};
    read_history(up_second_, second_phases, -1);
    const auto second_in = starts(second_phases);
    std::array<std::array<float, MAX_BLOCK>, 4> b;
    for (std::size_t p = 0; p < 4; ++p)
        fir_terms(up_second_terms_[p].terms.data(), up_second_terms_[p].count, second_in.data(),
                  b[p].data(), frames);

    // Two values held back from each frame to the next.
    for (std::size_t m = 0; m < frames; ++m) {
        v[m] = {held_back_[0], held_back_[1], b[0][m], b[1][m]};
        held_back_ = {b[2][m], b[3][m]};
    }
    const auto last_frame = static_cast<std::ptrdiff_t>(frames) - 1;
    write_history(up_first_, first_phases, 2 * last_frame + 1);
    write_history(up_second_, second_phases, 4 * last_frame + 3);
}

void Oversampler::downsample_block(const std::array<float, 4>* w_in, std::size_t frames, float* z) {
    // First stage: stream w0, w1, w2, w3; outputs after w0 and after w2.
    Sequence w[4];
    const std::array<Sequence*, 4> first_phases{&w[0], &w[1], &w[2], &w[3]};
    read_history(down_first_, first_phases, -1);
    for (std::size_t m = 0; m < frames; ++m) {
        for (std::size_t r = 0; r < 4; ++r)
            w[r].at0()[m] = w_in[m][r];
    }
    const auto first_in = starts(first_phases);
    Sequence c0, c1;
    fir_terms(down_first_terms_[0].terms.data(), down_first_terms_[0].count, first_in.data(),
              c0.at0(), frames);
    fir_terms(down_first_terms_[1].terms.data(), down_first_terms_[1].count, first_in.data(),
              c1.at0(), frames);

    // Second stage: stream c0, c1; output after c0.
    const std::array<Sequence*, 2> second_phases{&c0, &c1};
    read_history(down_second_, second_phases, -1);
    const auto second_in = starts(second_phases);
    fir_terms(down_second_terms_.terms.data(), down_second_terms_.count, second_in.data(), z,
              frames);

    const auto last_frame = static_cast<std::ptrdiff_t>(frames) - 1;
    write_history(down_first_, first_phases, 4 * last_frame + 3);
    write_history(down_second_, second_phases, 2 * last_frame + 1);
}

}  // namespace tarnwick::dsp
