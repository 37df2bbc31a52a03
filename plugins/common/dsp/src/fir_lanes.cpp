#include "tarnwick/dsp/fir_lanes.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARNWICK_FIR_SSE2 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define TARNWICK_FIR_NEON 1
#endif

namespace tarnwick::dsp {

void fir_terms(const FirTerm* terms, std::size_t term_count, float* out, std::size_t count) {
    std::size_t n = 0;
#ifdef TARNWICK_FIR_SSE2
    // Eight, then four outputs at a time; data first in the multiply, the sum
    // first in the add, as in the scalar loop.
    for (; n + 8 <= count; n += 8) {
        __m128 low = _mm_setzero_ps();
        __m128 high = _mm_setzero_ps();
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            const float* data = term.sequence + n - term.lag;
            const __m128 tap = _mm_set1_ps(term.tap);
            low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(data), tap));
            high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(data + 4), tap));
        }
        _mm_storeu_ps(out + n, low);
        _mm_storeu_ps(out + n + 4, high);
    }
    for (; n + 4 <= count; n += 4) {
        __m128 sum = _mm_setzero_ps();
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            const __m128 data = _mm_loadu_ps(term.sequence + n - term.lag);
            sum = _mm_add_ps(sum, _mm_mul_ps(data, _mm_set1_ps(term.tap)));
        }
        _mm_storeu_ps(out + n, sum);
    }
#elif TARNWICK_FIR_NEON
    // The same order as above (and two roundings: no fused multiply-add).
    for (; n + 8 <= count; n += 8) {
        float32x4_t low = vdupq_n_f32(0.0f);
        float32x4_t high = vdupq_n_f32(0.0f);
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            const float* data = term.sequence + n - term.lag;
            const float32x4_t tap = vdupq_n_f32(term.tap);
            low = vaddq_f32(low, vmulq_f32(vld1q_f32(data), tap));
            high = vaddq_f32(high, vmulq_f32(vld1q_f32(data + 4), tap));
        }
        vst1q_f32(out + n, low);
        vst1q_f32(out + n + 4, high);
    }
    for (; n + 4 <= count; n += 4) {
        float32x4_t sum = vdupq_n_f32(0.0f);
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            const float32x4_t data = vld1q_f32(term.sequence + n - term.lag);
            sum = vaddq_f32(sum, vmulq_f32(data, vdupq_n_f32(term.tap)));
        }
        vst1q_f32(out + n, sum);
    }
#endif
    for (; n < count; ++n) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < term_count; ++t)
            sum += *(terms[t].sequence + n - terms[t].lag) * terms[t].tap;
        out[n] = sum;
    }
}

}  // namespace tarnwick::dsp
