#pragma once

// Values that carry one channel (a float) or four side by side (F32x4, SSE2
// lanes: every x86-64 processor has them). Every operation works lane by lane
// with exactly the single-precision operation a float would get, so code
// written once over the lane type gives the same bits in either form.

#include <array>
#include <cstddef>

#if !defined(__SSE2__) && !defined(_M_X64)
#error "the DSP lanes need SSE2 (x86-64)"
#endif
#include <emmintrin.h>

namespace tarnwick::dsp {

/// Four floats, one per lane.
class F32x4 {
  public:
    F32x4() = default;
    /// The same value in every lane.
    F32x4(float x);  // NOLINT: implicit, so constants mix with lanes as with floats
    static F32x4 of(const std::array<float, 4>& lanes);
    std::array<float, 4> lanes() const;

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
    explicit F32x4(__m128 v) : v_(v) {}
    __m128 v_ = _mm_setzero_ps();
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

}  // namespace tarnwick::dsp
