#pragma once

// Scoped flush-to-zero: results that would be denormal become zero for the
// guard's lifetime, and the caller's control word comes back afterwards. On
// x86-64 the SSE control register's FTZ bit (its denormals-are-zero bit is
// left alone); on AArch64 the FPCR's FZ bit, which also reads denormal
// operands as zero: the engine keeps those from its arithmetic (see
// subnormal_operand.h), so both give the same bits.

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64) || defined(__x86_64__)
#include <xmmintrin.h>
#define TARNWICK_FTZ_SSE 1
#elif defined(__aarch64__)
#define TARNWICK_FTZ_FPCR 1
#endif

namespace tarnwick::dsp {

class ScopedFlushToZero {
  public:
    ScopedFlushToZero() {
#if TARNWICK_FTZ_SSE
        saved_ = _mm_getcsr();
        _mm_setcsr(static_cast<unsigned>(saved_) | kFlushToZero);
#elif TARNWICK_FTZ_FPCR
        saved_ = read_fpcr();
        write_fpcr(saved_ | kFlushToZero);
#endif
    }
    ~ScopedFlushToZero() {
#if TARNWICK_FTZ_SSE
        _mm_setcsr(static_cast<unsigned>(saved_));
#elif TARNWICK_FTZ_FPCR
        write_fpcr(saved_);
#endif
    }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

  private:
#if TARNWICK_FTZ_SSE
    static constexpr std::uint64_t kFlushToZero = 0x8000;  // MXCSR.FTZ
#elif TARNWICK_FTZ_FPCR
    static constexpr std::uint64_t kFlushToZero = std::uint64_t{1} << 24;  // FPCR.FZ
    static std::uint64_t read_fpcr() {
        std::uint64_t value;
        asm volatile("mrs %0, fpcr" : "=r"(value));
        return value;
    }
    static void write_fpcr(std::uint64_t value) {
        asm volatile("msr fpcr, %0" : : "r"(value));
    }
#endif
    std::uint64_t saved_ = 0;
};

}  // namespace tarnwick::dsp
