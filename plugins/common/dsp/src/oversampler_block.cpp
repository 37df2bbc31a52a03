// The oversampler's block calls: the same sums as upsample() and downsample()
// frame by frame, with each stage's outputs for the whole block computed side
// by side. Between block calls the stages' stored inputs stay in phase
// sequences; a frame call moves them into the stages' rings first, and a
// block call after frame calls takes them back, so the two kinds of call can
// follow each other freely.
//
// Streams, per base-rate frame m:
//   first up stage in:   u[m], 0                   -> a0[m], a1[m]
//   second up stage in:  a0[m], 0, a1[m], 0         -> b0[m] .. b3[m]
//   first down stage in: w0[m], w1[m], w2[m], w3[m] -> c0[m] (after w0), c1[m] (after w2)
//   second down stage in: c0[m], c1[m]              -> z[m] (after c0)
// A product with an inserted zero is an exact zero, and adding it changes no
// sum (a sum that starts at +0 is never -0), so those terms are left out.

#include <algorithm>
#include <array>

#include "tarnwick/dsp/fir_lanes.h"
#include "tarnwick/dsp/oversampler.h"

namespace tarnwick::dsp {
namespace {

using Sequence = Oversampler::PhaseSequence;

/// Where the stream values of phase r of P lie among a stage's stored
/// inputs when the newest of them is the last phase of frame -1: the first
/// such input (0 the newest); it belongs to frame -1, and every P-th input
/// after it to the frame before.
template <std::size_t P>
constexpr std::size_t first_of_phase(std::size_t r) {
    return P - 1 - r;
}

/// Reads a stage's stored inputs into the phase sequences before frame 0.
template <std::size_t P, std::size_t L>
void read_history(const FirStage<L>& stage, const std::array<Sequence*, P>& phases) {
    static_assert((L + P - 1) / P <= Oversampler::HISTORY);
    const float* newest = stage.newest_first();
    for (std::size_t r = 0; r < P; ++r) {
        if (phases[r] == nullptr) continue;
        float* at = phases[r]->at0() - 1;
        for (std::size_t k = first_of_phase<P>(r); k < L; k += P)
            *at-- = newest[k];
    }
}

/// The newest L stream values before frame 0, the newest first (an
/// inserted zero's phase as zeros).
template <std::size_t P, std::size_t L>
std::array<float, L> window_of(const std::array<const Sequence*, P>& phases) {
    std::array<float, L> newest_first;
    for (std::size_t r = 0; r < P; ++r) {
        const std::size_t first = first_of_phase<P>(r);
        if (phases[r] == nullptr) {
            for (std::size_t k = first; k < L; k += P)
                newest_first[k] = 0.0f;
            continue;
        }
        const float* at = phases[r]->at0() - 1;
        for (std::size_t k = first; k < L; k += P)
            newest_first[k] = *at--;
    }
    return newest_first;
}

/// True when none of those values is a NaN or an infinity.
template <std::size_t P, std::size_t L>
bool window_is_finite(const std::array<const Sequence*, P>& phases) {
    const std::array<float, L> window = window_of<P, L>(phases);
    return all_finite(window.data(), L);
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

void Oversampler::PhaseSequence::keep_last(std::size_t frames) {
    std::copy_n(data_.data() + frames, HISTORY, data_.data());
}

void Oversampler::up_phases_to_rings() {
    UpPhases& p = up_phases_;
    up_first_.set_inputs(window_of<2, OuterStage::length>({&p.u, nullptr}).data());
    up_second_.set_inputs(
        window_of<4, InnerStage::length>({&p.a0, nullptr, &p.a1, nullptr}).data());
    up_in_phases_ = false;
}

void Oversampler::down_phases_to_rings() {
    DownPhases& p = down_phases_;
    down_first_.set_inputs(
        window_of<4, InnerStage::length>({&p.w[0], &p.w[1], &p.w[2], &p.w[3]}).data());
    down_second_.set_inputs(window_of<2, OuterStage::length>({&p.c0, &p.c1}).data());
    down_in_phases_ = false;
}

bool Oversampler::is_finite() const {
    const UpPhases& u = up_phases_;
    const DownPhases& d = down_phases_;
    const bool up =
        up_in_phases_
            ? window_is_finite<2, OuterStage::length>({&u.u, nullptr}) &&
                  window_is_finite<4, InnerStage::length>({&u.a0, nullptr, &u.a1, nullptr})
            : up_first_.is_finite() && up_second_.is_finite();
    const bool down =
        down_in_phases_
            ? window_is_finite<4, InnerStage::length>({&d.w[0], &d.w[1], &d.w[2], &d.w[3]}) &&
                  window_is_finite<2, OuterStage::length>({&d.c0, &d.c1})
            : down_first_.is_finite() && down_second_.is_finite();
    return up && down && all_finite(held_back_.data(), held_back_.size());
}

void Oversampler::upsample_block(const float* u_in, std::size_t frames, std::array<float, 4>* v) {
    UpPhases& p = up_phases_;
    // First stage: stream u, 0.
    const std::array<Sequence*, 2> first_phases{&p.u, nullptr};
    // Second stage: stream a0, 0, a1, 0.
    const std::array<Sequence*, 4> second_phases{&p.a0, nullptr, &p.a1, nullptr};
    if (!up_in_phases_) {
        read_history(up_first_, first_phases);
        read_history(up_second_, second_phases);
        up_in_phases_ = true;
    }
    std::copy_n(u_in, frames, p.u.at0());
    const auto first_in = starts(first_phases);
    fir_terms(up_first_terms_[0].terms.data(), up_first_terms_[0].count, first_in.data(),
              p.a0.at0(), frames);
    fir_terms(up_first_terms_[1].terms.data(), up_first_terms_[1].count, first_in.data(),
              p.a1.at0(), frames);

    const auto second_in = starts(second_phases);
    std::array<std::array<float, MAX_BLOCK>, 4> b;
    for (std::size_t q = 0; q < 4; ++q)
        fir_terms(up_second_terms_[q].terms.data(), up_second_terms_[q].count, second_in.data(),
                  b[q].data(), frames);

    // Two values held back from each frame to the next.
    for (std::size_t m = 0; m < frames; ++m) {
        v[m] = {held_back_[0], held_back_[1], b[0][m], b[1][m]};
        held_back_ = {b[2][m], b[3][m]};
    }
    p.u.keep_last(frames);
    p.a0.keep_last(frames);
    p.a1.keep_last(frames);
}

void Oversampler::downsample_block(const std::array<float, 4>* w_in, std::size_t frames, float* z) {
    DownPhases& p = down_phases_;
    // First stage: stream w0, w1, w2, w3; outputs after w0 and after w2.
    const std::array<Sequence*, 4> first_phases{&p.w[0], &p.w[1], &p.w[2], &p.w[3]};
    // Second stage: stream c0, c1; output after c0.
    const std::array<Sequence*, 2> second_phases{&p.c0, &p.c1};
    if (!down_in_phases_) {
        read_history(down_first_, first_phases);
        read_history(down_second_, second_phases);
        down_in_phases_ = true;
    }
    for (std::size_t m = 0; m < frames; ++m) {
        for (std::size_t r = 0; r < 4; ++r)
            p.w[r].at0()[m] = w_in[m][r];
    }
    const auto first_in = starts(first_phases);
    fir_terms(down_first_terms_[0].terms.data(), down_first_terms_[0].count, first_in.data(),
              p.c0.at0(), frames);
    fir_terms(down_first_terms_[1].terms.data(), down_first_terms_[1].count, first_in.data(),
              p.c1.at0(), frames);

    const auto second_in = starts(second_phases);
    fir_terms(down_second_terms_.terms.data(), down_second_terms_.count, second_in.data(), z,
              frames);

    for (Sequence& w : p.w)
        w.keep_last(frames);
    p.c0.keep_last(frames);
    p.c1.keep_last(frames);
}

}  // namespace tarnwick::dsp
