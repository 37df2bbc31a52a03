// The FIR sums in AVX2 lanes (this file alone is compiled for AVX2; the
// dispatch in fir_lanes.cpp runs it only where the processor has it).

#include "tarnwick/dsp/fir_kernel.h"
#include "tarnwick/dsp/lanes_avx2.h"

namespace tarnwick::dsp {

void fir_terms_avx2(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
                    float* out, std::size_t count) {
    fir_terms_in<F32x8>(terms, term_count, sequences, out, count);
}

}  // namespace tarnwick::dsp
