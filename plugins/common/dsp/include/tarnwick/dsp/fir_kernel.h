#pragma once

// The FIR sums of fir_lanes.h, written once over a lane type V (F32x4, or a
// wider one where the processor has it): blocks of outputs side by side, each
// term's tap broadcast once per block and multiplied into every output of it.
// Every output still sums its own terms from +0 in the given order with a
// separate multiply and add, so any lane width gives the scalar loop's bits.

#include <cstddef>

#include "tarnwick/dsp/fir_lanes.h"

namespace tarnwick::dsp {

/// out[n .. n + BLOCK * V::width) for one block of outputs.
template <class V, std::size_t BLOCK>
inline void fir_block(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
                      float* out, std::size_t n) {
    // (Unrolled, so that the sums stay in registers.)
    V sums[BLOCK];
#pragma GCC unroll 8
    for (std::size_t b = 0; b < BLOCK; ++b)
        sums[b] = V(0.0f);
    for (std::size_t t = 0; t < term_count; ++t) {
        const float* data = sequences[terms[t].phase] + n - terms[t].lag;
        const V tap(terms[t].tap);
#pragma GCC unroll 8
        for (std::size_t b = 0; b < BLOCK; ++b)
            sums[b] = sums[b] + V::load(data + b * V::width) * tap;
    }
#pragma GCC unroll 8
    for (std::size_t b = 0; b < BLOCK; ++b)
        sums[b].store(out + n + b * V::width);
}

/// fir_terms with lanes of V: the widest blocks first, then narrower ones,
/// then one output at a time.
template <class V>
inline void fir_terms_in(const FirTerm* terms, std::size_t term_count,
                         const float* const* sequences, float* out, std::size_t count) {
    constexpr std::size_t W = V::width;
    std::size_t n = 0;
    for (; n + 8 * W <= count; n += 8 * W)
        fir_block<V, 8>(terms, term_count, sequences, out, n);
    for (; n + 2 * W <= count; n += 2 * W)
        fir_block<V, 2>(terms, term_count, sequences, out, n);
    for (; n + W <= count; n += W)
        fir_block<V, 1>(terms, term_count, sequences, out, n);
    for (; n < count; ++n) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < term_count; ++t)
            sum += *(sequences[terms[t].phase] + n - terms[t].lag) * terms[t].tap;
        out[n] = sum;
    }
}

}  // namespace tarnwick::dsp
