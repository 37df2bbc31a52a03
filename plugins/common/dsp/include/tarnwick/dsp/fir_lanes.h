#pragma once

// Many dot products with the same taps over shifted data, computed side by
// side in SIMD lanes. Each output sums its terms from +0 in the given order
// with separate multiplies and adds, exactly as a scalar loop would, so the
// results are bit for bit the scalar ones.

#include <cstddef>

namespace tarnwick::dsp {

/// One term of a sum: tap × sequence[n - lag].
struct FirTerm {
    float tap;
    const float* sequence;  ///< element 0 is frame 0; earlier frames lie before it
    std::size_t lag;
};

/// out[n] = Σ_t terms[t].tap * terms[t].sequence[n - terms[t].lag] for n < count.
void fir_terms(const FirTerm* terms, std::size_t term_count, float* out, std::size_t count);

}  // namespace tarnwick::dsp
