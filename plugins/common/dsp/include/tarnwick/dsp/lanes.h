#pragma once

// Values that carry one channel (a float) or four side by side (F32x4: SSE2
// lanes on x86-64, NEON lanes on AArch64; every processor of either has
// them). Every operation works lane by lane with exactly the single-precision
// operation a float would get (a multiply and an add stay two operations), so
// code written once over the lane type gives the same bits in either form and
// on either processor.

#include <array>
#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TARNWICK_LANES_SSE2 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define TARNWICK_LANES_NEON 1
#else
#error "the DSP lanes need SSE2 (x86-64) or NEON (AArch64)"
#endif

namespace tarnwick::dsp {

/// Four floats, one per lane.
class F32x4 {
  public:
    F32x4() = default;
    /// The same value in every lane.
    F32x4(float x);  // NOLINT: implicit, so constants mix with lanes as with floats
    static F32x4 of(const std::array<float, 4>& lanes);
    std::array<float, 4> lanes() const;
    /// Four floats from memory (any alignment), and back.
    static F32x4 load(const float* from);
    void store(float* to) const;
    /// Two floats into lanes 0-1 (zeros above), and lanes 0-1 back.
    static F32x4 load_low(const float* from);
    void store_low(float* to) const;

    friend F32x4 operator+(F32x4 a, F32x4 b);
    friend F32x4 operator-(F32x4 a, F32x4 b);
    friend F32x4 operator*(F32x4 a, F32x4 b);
    /// v below -c gives -c, above c gives c, else v (a NaN passes), lane by lane.
    friend F32x4 clamp_symmetric(F32x4 v, F32x4 c);
    /// Lanes 0-1 of a, then lanes 0-1 of b.
    friend F32x4 low_halves(F32x4 a, F32x4 b);
    /// Lanes 2-3 of v in lanes 0-1, zeros above.
    friend F32x4 high_half(F32x4 v);
    /// Lanes 0-1 of v, zeros above.
    friend F32x4 low_half(F32x4 v);

  private:
#if TARNWICK_LANES_SSE2
    using Register = __m128;
#else
    using Register = float32x4_t;
#endif
    explicit F32x4(Register v) : v_(v) {}
    Register v_{};
};

inline float clamp_symmetric(float v, float c) {
    return v < -c ? -c : (v > c ? c : v);
}

/// How many lanes a value type has, how many of them carry channels (the
/// others hold a second band beside them, see Lr4Pair), and its lanes as an
/// array and back.
template <class V>
struct Lanes;

template <>
struct Lanes<float> {
    static constexpr std::size_t count = 1;
    static constexpr std::size_t channels = 1;
    static std::array<float, 1> split(float v) { return {v}; }
    static float join(const std::array<float, 1>& lanes) { return lanes[0]; }
};

template <>
struct Lanes<F32x4> {
    static constexpr std::size_t count = 4;
    static constexpr std::size_t channels = 2;
    static std::array<float, 4> split(F32x4 v) { return v.lanes(); }
    static F32x4 join(const std::array<float, 4>& lanes) { return F32x4::of(lanes); }
};

#if TARNWICK_LANES_SSE2
inline F32x4::F32x4(float x) : v_(_mm_set1_ps(x)) {}

inline F32x4 F32x4::of(const std::array<float, 4>& lanes) {
    // From registers: a wide load of floats just stored one by one would
    // wait for the stores.
    return F32x4(_mm_setr_ps(lanes[0], lanes[1], lanes[2], lanes[3]));
}

inline std::array<float, 4> F32x4::lanes() const {
    std::array<float, 4> out;
    _mm_storeu_ps(out.data(), v_);
    return out;
}

inline F32x4 F32x4::load(const float* from) {
    return F32x4(_mm_loadu_ps(from));
}
inline void F32x4::store(float* to) const {
    _mm_storeu_ps(to, v_);
}
inline F32x4 F32x4::load_low(const float* from) {
    // (__m128i may alias any data.)
    return F32x4(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from))));
}
inline void F32x4::store_low(float* to) const {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_castps_si128(v_));
}

inline F32x4 operator+(F32x4 a, F32x4 b) {
    return F32x4(_mm_add_ps(a.v_, b.v_));
}
inline F32x4 operator-(F32x4 a, F32x4 b) {
    return F32x4(_mm_sub_ps(a.v_, b.v_));
}
inline F32x4 operator*(F32x4 a, F32x4 b) {
    return F32x4(_mm_mul_ps(a.v_, b.v_));
}
inline F32x4 clamp_symmetric(F32x4 v, F32x4 c) {
    const __m128 negative_c = _mm_xor_ps(c.v_, _mm_set1_ps(-0.0f));  // -c, as the scalar negation
    const __m128 below = _mm_cmplt_ps(v.v_, negative_c);
    const __m128 above = _mm_cmpgt_ps(v.v_, c.v_);
    const __m128 upper = _mm_or_ps(_mm_and_ps(above, c.v_), _mm_andnot_ps(above, v.v_));
    return F32x4(_mm_or_ps(_mm_and_ps(below, negative_c), _mm_andnot_ps(below, upper)));
}

inline F32x4 low_halves(F32x4 a, F32x4 b) {
    return F32x4(_mm_movelh_ps(a.v_, b.v_));
}
inline F32x4 high_half(F32x4 v) {
    return F32x4(_mm_movehl_ps(_mm_setzero_ps(), v.v_));
}
inline F32x4 low_half(F32x4 v) {
    return F32x4(_mm_movelh_ps(v.v_, _mm_setzero_ps()));
}
#else
inline F32x4::F32x4(float x) : v_(vdupq_n_f32(x)) {}

inline F32x4 F32x4::of(const std::array<float, 4>& lanes) {
    return F32x4(vld1q_f32(lanes.data()));
}

inline std::array<float, 4> F32x4::lanes() const {
    std::array<float, 4> out;
    vst1q_f32(out.data(), v_);
    return out;
}

inline F32x4 F32x4::load(const float* from) {
    return F32x4(vld1q_f32(from));
}
inline void F32x4::store(float* to) const {
    vst1q_f32(to, v_);
}
inline F32x4 F32x4::load_low(const float* from) {
    return F32x4(vcombine_f32(vld1_f32(from), vdup_n_f32(0.0f)));
}
inline void F32x4::store_low(float* to) const {
    vst1_f32(to, vget_low_f32(v_));
}

// (The build never lets the compiler fuse a multiply and an add: they stay
// two roundings, as on x86-64.)
inline F32x4 operator+(F32x4 a, F32x4 b) {
    return F32x4(vaddq_f32(a.v_, b.v_));
}
inline F32x4 operator-(F32x4 a, F32x4 b) {
    return F32x4(vsubq_f32(a.v_, b.v_));
}
inline F32x4 operator*(F32x4 a, F32x4 b) {
    return F32x4(vmulq_f32(a.v_, b.v_));
}
inline F32x4 clamp_symmetric(F32x4 v, F32x4 c) {
    const float32x4_t negative_c = vnegq_f32(c.v_);  // -c, as the scalar negation
    const uint32x4_t below = vcltq_f32(v.v_, negative_c);
    const uint32x4_t above = vcgtq_f32(v.v_, c.v_);
    return F32x4(vbslq_f32(below, negative_c, vbslq_f32(above, c.v_, v.v_)));
}

inline F32x4 low_halves(F32x4 a, F32x4 b) {
    return F32x4(vcombine_f32(vget_low_f32(a.v_), vget_low_f32(b.v_)));
}
inline F32x4 high_half(F32x4 v) {
    return F32x4(vcombine_f32(vget_high_f32(v.v_), vdup_n_f32(0.0f)));
}
inline F32x4 low_half(F32x4 v) {
    return F32x4(vcombine_f32(vget_low_f32(v.v_), vdup_n_f32(0.0f)));
}
#endif

}  // namespace tarnwick::dsp
