#pragma once

// Many dot products with the same taps over shifted data, computed side by
// side in SIMD lanes. Each output sums its terms from +0 in the given order
// with separate multiplies and adds, exactly as a scalar loop would, so the
// results are bit for bit the scalar ones.

#include <cstddef>
#include <cstdint>

namespace tarnwick::dsp {

/// One term of a sum: tap × sequences[phase][n - lag].
struct FirTerm {
    float tap;
    std::uint32_t phase;
    std::uint32_t lag;
};

/// out[n] = Σ_t terms[t].tap * sequences[terms[t].phase][n - terms[t].lag]
/// for n < count (a sequence's element 0 is frame 0; earlier frames lie
/// before it).
void fir_terms(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
               float* out, std::size_t count);

}  // namespace tarnwick::dsp
