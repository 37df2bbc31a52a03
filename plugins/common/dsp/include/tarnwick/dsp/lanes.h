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
#include <xmmintrin.h>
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
    static constexpr std::size_t width = 4;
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
    friend F32x4 operator/(F32x4 a, F32x4 b);
    /// |v| (the sign bit cleared), and `magnitude` with the sign of `v`.
    friend F32x4 abs(F32x4 v);
    friend F32x4 copysign(F32x4 magnitude, F32x4 v);
    /// Lane masks (all ones where true; false where a NaN takes part).
    friend F32x4 greater(F32x4 a, F32x4 b);
    friend F32x4 greater_equal(F32x4 a, F32x4 b);
    friend F32x4 less_equal(F32x4 a, F32x4 b);
    friend F32x4 equal(F32x4 a, F32x4 b);
    friend F32x4 is_nan(F32x4 v);
    /// `yes` where the mask is set, else `no`.
    friend F32x4 select(F32x4 mask, F32x4 yes, F32x4 no);
    /// Masks combined: both set, either set, the first set and not the second.
    friend F32x4 operator&(F32x4 a, F32x4 b);
    friend F32x4 operator|(F32x4 a, F32x4 b);
    friend F32x4 and_not(F32x4 a, F32x4 b);
    /// Whether any lane's mask is set; every lane's mask set.
    friend bool any(F32x4 mask);
    static F32x4 all_set();
    /// v below -c gives -c, above c gives c, else v (a NaN passes), lane by
    /// lane, for c not below zero.
    friend F32x4 clamp_symmetric(F32x4 v, F32x4 c);
    /// Lanes 0-1 of a, then lanes 0-1 of b; lanes 2-3 of each.
    friend F32x4 low_halves(F32x4 a, F32x4 b);
    friend F32x4 high_halves(F32x4 a, F32x4 b);
    /// a0 b0 a1 b1, and a2 b2 a3 b3.
    friend F32x4 interleave_low(F32x4 a, F32x4 b);
    friend F32x4 interleave_high(F32x4 a, F32x4 b);
    /// Four rows become four columns.
    friend void transpose(F32x4& a, F32x4& b, F32x4& c, F32x4& d);
    /// x, v0, v1, v2: each lane moved up by one, x in lane 0.
    friend F32x4 shift_in(float x, F32x4 v);
    /// x, v1, v2, v3: lane 0 replaced.
    friend F32x4 with_first(F32x4 v, float x);
    /// Lane 0.
    friend float first(F32x4 v);
    /// Lanes 2-3 of v in lanes 0-1, zeros above.
    friend F32x4 high_half(F32x4 v);
    /// Lanes 0-1 of v, zeros above.
    friend F32x4 low_half(F32x4 v);

#if TARNWICK_LANES_SSE2
    using Register = __m128;
#else
    using Register = float32x4_t;
#endif
    /// The processor's own register, for the few operations written per ISA.
    static F32x4 from_register(Register v) {
        return F32x4(v);
    }
    Register to_register() const {
        return v_;
    }

  private:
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
inline F32x4 operator/(F32x4 a, F32x4 b) {
    return F32x4(_mm_div_ps(a.v_, b.v_));
}
inline F32x4 abs(F32x4 v) {
    return F32x4(_mm_andnot_ps(_mm_set1_ps(-0.0f), v.v_));
}
inline F32x4 copysign(F32x4 magnitude, F32x4 v) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    return F32x4(_mm_or_ps(_mm_andnot_ps(sign, magnitude.v_), _mm_and_ps(sign, v.v_)));
}
inline F32x4 greater(F32x4 a, F32x4 b) {
    return F32x4(_mm_cmpgt_ps(a.v_, b.v_));
}
inline F32x4 greater_equal(F32x4 a, F32x4 b) {
    return F32x4(_mm_cmpge_ps(a.v_, b.v_));
}
inline F32x4 less_equal(F32x4 a, F32x4 b) {
    return F32x4(_mm_cmple_ps(a.v_, b.v_));
}
inline F32x4 equal(F32x4 a, F32x4 b) {
    return F32x4(_mm_cmpeq_ps(a.v_, b.v_));
}
inline F32x4 is_nan(F32x4 v) {
    return F32x4(_mm_cmpunord_ps(v.v_, v.v_));
}
inline F32x4 select(F32x4 mask, F32x4 yes, F32x4 no) {
    return F32x4(_mm_or_ps(_mm_and_ps(mask.v_, yes.v_), _mm_andnot_ps(mask.v_, no.v_)));
}
inline bool any(F32x4 mask) {
    return _mm_movemask_ps(mask.v_) != 0;
}
inline F32x4 F32x4::all_set() {
    return F32x4(_mm_castsi128_ps(_mm_set1_epi32(-1)));
}
inline F32x4 operator&(F32x4 a, F32x4 b) {
    return F32x4(_mm_and_ps(a.v_, b.v_));
}
inline F32x4 operator|(F32x4 a, F32x4 b) {
    return F32x4(_mm_or_ps(a.v_, b.v_));
}
inline F32x4 and_not(F32x4 a, F32x4 b) {
    return F32x4(_mm_andnot_ps(b.v_, a.v_));
}
inline F32x4 clamp_symmetric(F32x4 v, F32x4 c) {
    const __m128 negative_c = _mm_xor_ps(c.v_, _mm_set1_ps(-0.0f));  // -c, as the scalar negation
    // minps(a, b) is a < b ? a : b and maxps(a, b) a > b ? a : b, the second
    // operand where a NaN takes part: c < v ? c : v, then -c > that ? -c :
    // that, the scalar's choices for any c not below zero, a NaN v passing.
    return F32x4(_mm_max_ps(negative_c, _mm_min_ps(c.v_, v.v_)));
}

inline F32x4 low_halves(F32x4 a, F32x4 b) {
    return F32x4(_mm_movelh_ps(a.v_, b.v_));
}
inline F32x4 high_halves(F32x4 a, F32x4 b) {
    return F32x4(_mm_movehl_ps(b.v_, a.v_));
}
inline F32x4 interleave_low(F32x4 a, F32x4 b) {
    return F32x4(_mm_unpacklo_ps(a.v_, b.v_));
}
inline F32x4 interleave_high(F32x4 a, F32x4 b) {
    return F32x4(_mm_unpackhi_ps(a.v_, b.v_));
}
inline void transpose(F32x4& a, F32x4& b, F32x4& c, F32x4& d) {
    _MM_TRANSPOSE4_PS(a.v_, b.v_, c.v_, d.v_);
}
inline F32x4 shift_in(float x, F32x4 v) {
    const __m128 up = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v.v_), 4));
    return F32x4(_mm_move_ss(up, _mm_set_ss(x)));
}
inline F32x4 with_first(F32x4 v, float x) {
    return F32x4(_mm_move_ss(v.v_, _mm_set_ss(x)));
}
inline float first(F32x4 v) {
    return _mm_cvtss_f32(v.v_);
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
inline F32x4 operator/(F32x4 a, F32x4 b) {
    return F32x4(vdivq_f32(a.v_, b.v_));
}
inline F32x4 abs(F32x4 v) {
    return F32x4(vabsq_f32(v.v_));
}
inline F32x4 copysign(F32x4 magnitude, F32x4 v) {
    const uint32x4_t sign = vdupq_n_u32(0x80000000u);
    return F32x4(vbslq_f32(sign, v.v_, magnitude.v_));
}
inline F32x4 greater(F32x4 a, F32x4 b) {
    return F32x4(vreinterpretq_f32_u32(vcgtq_f32(a.v_, b.v_)));
}
inline F32x4 greater_equal(F32x4 a, F32x4 b) {
    return F32x4(vreinterpretq_f32_u32(vcgeq_f32(a.v_, b.v_)));
}
inline F32x4 less_equal(F32x4 a, F32x4 b) {
    return F32x4(vreinterpretq_f32_u32(vcleq_f32(a.v_, b.v_)));
}
inline F32x4 equal(F32x4 a, F32x4 b) {
    return F32x4(vreinterpretq_f32_u32(vceqq_f32(a.v_, b.v_)));
}
inline F32x4 is_nan(F32x4 v) {
    return F32x4(vreinterpretq_f32_u32(vmvnq_u32(vceqq_f32(v.v_, v.v_))));
}
inline F32x4 select(F32x4 mask, F32x4 yes, F32x4 no) {
    return F32x4(vbslq_f32(vreinterpretq_u32_f32(mask.v_), yes.v_, no.v_));
}
inline bool any(F32x4 mask) {
    return vmaxvq_u32(vreinterpretq_u32_f32(mask.v_)) != 0;
}
inline F32x4 F32x4::all_set() {
    return F32x4(vreinterpretq_f32_u32(vdupq_n_u32(0xFFFFFFFFu)));
}
inline F32x4 operator&(F32x4 a, F32x4 b) {
    return F32x4(
        vreinterpretq_f32_u32(vandq_u32(vreinterpretq_u32_f32(a.v_), vreinterpretq_u32_f32(b.v_))));
}
inline F32x4 operator|(F32x4 a, F32x4 b) {
    return F32x4(
        vreinterpretq_f32_u32(vorrq_u32(vreinterpretq_u32_f32(a.v_), vreinterpretq_u32_f32(b.v_))));
}
inline F32x4 and_not(F32x4 a, F32x4 b) {
    return F32x4(
        vreinterpretq_f32_u32(vbicq_u32(vreinterpretq_u32_f32(a.v_), vreinterpretq_u32_f32(b.v_))));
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
inline F32x4 high_halves(F32x4 a, F32x4 b) {
    return F32x4(vcombine_f32(vget_high_f32(a.v_), vget_high_f32(b.v_)));
}
inline F32x4 interleave_low(F32x4 a, F32x4 b) {
    return F32x4(vzip1q_f32(a.v_, b.v_));
}
inline F32x4 interleave_high(F32x4 a, F32x4 b) {
    return F32x4(vzip2q_f32(a.v_, b.v_));
}
inline F32x4 shift_in(float x, F32x4 v) {
    return F32x4(vsetq_lane_f32(x, vextq_f32(vdupq_n_f32(0.0f), v.v_, 3), 0));
}
inline F32x4 with_first(F32x4 v, float x) {
    return F32x4(vsetq_lane_f32(x, v.v_, 0));
}
inline float first(F32x4 v) {
    return vgetq_lane_f32(v.v_, 0);
}
inline void transpose(F32x4& a, F32x4& b, F32x4& c, F32x4& d) {
    const float32x4_t ab0 = vzip1q_f32(a.v_, b.v_), ab1 = vzip2q_f32(a.v_, b.v_);
    const float32x4_t cd0 = vzip1q_f32(c.v_, d.v_), cd1 = vzip2q_f32(c.v_, d.v_);
    a.v_ =
        vreinterpretq_f32_f64(vzip1q_f64(vreinterpretq_f64_f32(ab0), vreinterpretq_f64_f32(cd0)));
    b.v_ =
        vreinterpretq_f32_f64(vzip2q_f64(vreinterpretq_f64_f32(ab0), vreinterpretq_f64_f32(cd0)));
    c.v_ =
        vreinterpretq_f32_f64(vzip1q_f64(vreinterpretq_f64_f32(ab1), vreinterpretq_f64_f32(cd1)));
    d.v_ =
        vreinterpretq_f32_f64(vzip2q_f64(vreinterpretq_f64_f32(ab1), vreinterpretq_f64_f32(cd1)));
}
inline F32x4 high_half(F32x4 v) {
    return F32x4(vcombine_f32(vget_high_f32(v.v_), vdup_n_f32(0.0f)));
}
inline F32x4 low_half(F32x4 v) {
    return F32x4(vcombine_f32(vget_low_f32(v.v_), vdup_n_f32(0.0f)));
}
#endif

/// max_ignore_nan(peak, v) for a running peak that is never a NaN: v where it
/// is larger, else the peak (a NaN v changes nothing).
inline F32x4 raise_peak(F32x4 peak, F32x4 v) {
#if TARNWICK_LANES_SSE2
    return F32x4::from_register(_mm_max_ps(v.to_register(), peak.to_register()));
#else
    return select(greater(v, peak), v, peak);
#endif
}

/// The scalar max_ignore_nan and min_ignore_nan (float_ops.h) lane by lane: a
/// NaN operand is ignored, and equal operands give the first.
inline F32x4 max_ignore_nan(F32x4 a, F32x4 b) {
    return select(is_nan(a), b, select(greater(b, a), b, a));
}
inline F32x4 min_ignore_nan(F32x4 a, F32x4 b) {
    return select(is_nan(a), b, select(greater(a, b), b, a));
}

}  // namespace tarnwick::dsp
