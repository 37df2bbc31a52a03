#pragma once

// Eight floats side by side in AVX registers, for the translation units
// compiled for AVX2 (and only those). The same operations as F32x4, lane by
// lane, each one IEEE operation (never fused).

#include <immintrin.h>

#include <cstddef>

namespace tarnwick::dsp {

class F32x8 {
  public:
    static constexpr std::size_t width = 8;
    F32x8() = default;
    F32x8(float x) : v_(_mm256_set1_ps(x)) {}  // NOLINT: implicit, as F32x4's
    static F32x8 load(const float* from) { return F32x8(_mm256_loadu_ps(from)); }
    void store(float* to) const { _mm256_storeu_ps(to, v_); }
    friend F32x8 operator+(F32x8 a, F32x8 b) { return F32x8(_mm256_add_ps(a.v_, b.v_)); }
    friend F32x8 operator*(F32x8 a, F32x8 b) { return F32x8(_mm256_mul_ps(a.v_, b.v_)); }

  private:
    explicit F32x8(__m256 v) : v_(v) {}
    __m256 v_{};
};

}  // namespace tarnwick::dsp
