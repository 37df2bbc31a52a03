#include "tarnwick/dsp/fir_lanes.h"

#include "tarnwick/dsp/fir_kernel.h"
#include "tarnwick/dsp/isa.h"
#include "tarnwick/dsp/lanes.h"

namespace tarnwick::dsp {

#if defined(TARNWICK_HAS_AVX2)
void fir_terms_avx2(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
                    float* out, std::size_t count);
#endif

namespace {

using FirKernel = void (*)(const FirTerm*, std::size_t, const float* const*, float*, std::size_t);

void fir_terms_baseline(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
                        float* out, std::size_t count) {
    fir_terms_in<F32x4>(terms, term_count, sequences, out, count);
}

FirKernel kernel_for(Isa isa) {
#if defined(TARNWICK_HAS_AVX2)
    if (isa == Isa::Avx2) return fir_terms_avx2;
#endif
    (void)isa;
    return fir_terms_baseline;
}

bool processor_has(Isa isa) {
    switch (isa) {
        case Isa::Baseline:
            return true;
        case Isa::Avx2:
#if defined(TARNWICK_HAS_AVX2)
            // (GCC's check includes the operating system's saving of the
            // AVX registers.)
            return __builtin_cpu_supports("avx2") != 0;
#else
            return false;
#endif
    }
    return false;
}

// Chosen when the library loads, before any audio: the widest available.
Isa active = processor_has(Isa::Avx2) ? Isa::Avx2 : Isa::Baseline;
FirKernel kernel = kernel_for(active);

}  // namespace

bool isa_available(Isa isa) {
    return processor_has(isa);
}

Isa active_isa() {
    return active;
}

bool use_isa(Isa isa) {
    if (!processor_has(isa)) return false;
    active = isa;
    kernel = kernel_for(isa);
    return true;
}

const char* isa_name(Isa isa) {
    if (isa == Isa::Avx2) return "AVX2";
#if defined(__aarch64__)
    return "NEON";
#else
    return "SSE2";
#endif
}

void fir_terms(const FirTerm* terms, std::size_t term_count, const float* const* sequences,
               float* out, std::size_t count) {
    kernel(terms, term_count, sequences, out, count);
}

}  // namespace tarnwick::dsp
