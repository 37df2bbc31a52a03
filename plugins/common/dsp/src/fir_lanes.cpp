#include "tarnwick/dsp/fir_lanes.h"

#include "tarnwick/dsp/lanes.h"

namespace tarnwick::dsp {

void fir_terms(const FirTerm* terms, std::size_t term_count, float* out, std::size_t count) {
    std::size_t n = 0;
    // Eight, then four outputs at a time in lanes; data first in the
    // multiply, the sum first in the add, as in the scalar loop.
    for (; n + 8 <= count; n += 8) {
        F32x4 low(0.0f);
        F32x4 high(0.0f);
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            const float* data = term.sequence + n - term.lag;
            const F32x4 tap(term.tap);
            low = low + F32x4::load(data) * tap;
            high = high + F32x4::load(data + 4) * tap;
        }
        low.store(out + n);
        high.store(out + n + 4);
    }
    for (; n + 4 <= count; n += 4) {
        F32x4 sum(0.0f);
        for (std::size_t t = 0; t < term_count; ++t) {
            const FirTerm& term = terms[t];
            sum = sum + F32x4::load(term.sequence + n - term.lag) * F32x4(term.tap);
        }
        sum.store(out + n);
    }
    for (; n < count; ++n) {
        float sum = 0.0f;
        for (std::size_t t = 0; t < term_count; ++t)
            sum += *(terms[t].sequence + n - terms[t].lag) * terms[t].tap;
        out[n] = sum;
    }
}

}  // namespace tarnwick::dsp
