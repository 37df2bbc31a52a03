#pragma once

// Scoped flush-to-zero: sets the SSE control register's FTZ bit (results that
// would be denormal become zero) for the guard's lifetime and restores the
// caller's control word afterwards. The denormals-are-zero bit is left alone.

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define TARNWICK_HAS_SSE_CSR 1
#endif

namespace tarnwick::dsp {

class ScopedFlushToZero {
  public:
    ScopedFlushToZero() {
#ifdef TARNWICK_HAS_SSE_CSR
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | kFlushToZero);
#endif
    }
    ~ScopedFlushToZero() {
#ifdef TARNWICK_HAS_SSE_CSR
        _mm_setcsr(saved_);
#endif
    }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

  private:
    static constexpr unsigned kFlushToZero = 0x8000;
    unsigned saved_ = 0;
};

}  // namespace tarnwick::dsp
