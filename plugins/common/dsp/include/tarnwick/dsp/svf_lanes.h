#pragma once

// State-variable filters side by side: up to four filters' coefficients and
// states packed into F32x4 lanes and back.

#include <array>
#include <cstddef>

#include "tarnwick/dsp/lanes.h"
#include "tarnwick/dsp/svf.h"

namespace tarnwick::dsp {

/// One coefficient set in every lane.
inline SvfCoefficientsOf<F32x4> splat(const SvfCoefficients& c) {
    return {c.a1, c.a2, c.a3, c.m0, c.m1, c.m2};
}

/// Lane i holds filter i's coefficients.
inline SvfCoefficientsOf<F32x4> pack(const SvfCoefficients& a, const SvfCoefficients& b,
                                     const SvfCoefficients& c, const SvfCoefficients& d) {
    const auto lanes = [&](float SvfCoefficients::*field) {
        return F32x4::of({a.*field, b.*field, c.*field, d.*field});
    };
    return {lanes(&SvfCoefficients::a1), lanes(&SvfCoefficients::a2), lanes(&SvfCoefficients::a3),
            lanes(&SvfCoefficients::m0), lanes(&SvfCoefficients::m1), lanes(&SvfCoefficients::m2)};
}

/// The state in the lanes `mask` sets, the one before elsewhere (lanes of a
/// filter that had no sample in this step keep their state).
inline SvfStateOf<F32x4> keep_where(F32x4 mask, const SvfStateOf<F32x4>& updated,
                                    const SvfStateOf<F32x4>& before) {
    return {select(mask, updated.ic1eq, before.ic1eq), select(mask, updated.ic2eq, before.ic2eq)};
}

/// Lane i holds filter i's state (lanes without one start at zero).
inline SvfStateOf<F32x4> pack(const SvfState& a, const SvfState& b = {}, const SvfState& c = {},
                              const SvfState& d = {}) {
    return {F32x4::of({a.ic1eq, b.ic1eq, c.ic1eq, d.ic1eq}),
            F32x4::of({a.ic2eq, b.ic2eq, c.ic2eq, d.ic2eq})};
}

/// Filter `lane`'s state.
inline SvfState unpack(const SvfStateOf<F32x4>& s, std::size_t lane) {
    return {s.ic1eq.lanes()[lane], s.ic2eq.lanes()[lane]};
}

/// Two 4th-order bands side by side, each with its own coefficients and
/// input. As floats, two filters; as lanes, one, with the first band of up
/// to two channels in lanes 0-1 and the second band's in lanes 2-3.
template <class V>
struct Lr4Pair {
    Lr4Of<V> first{};
    Lr4Of<V> second{};

    /// Both bands' coefficients, in the form tick() takes.
    struct Coefficients {
        SvfCoefficientsOf<V> first, second;
    };
    static Coefficients coefficients(const SvfCoefficients& first, const SvfCoefficients& second) {
        return {first, second};
    }

    std::array<V, 2> tick(const Coefficients& c, V x_first, V x_second) {
        return {first.tick(c.first, x_first), second.tick(c.second, x_second)};
    }
};

template <>
struct Lr4Pair<F32x4> {
    Lr4Of<F32x4> both{};

    using Coefficients = SvfCoefficientsOf<F32x4>;
    static Coefficients coefficients(const SvfCoefficients& first, const SvfCoefficients& second) {
        const auto lanes = [](float a, float b) { return F32x4::of({a, a, b, b}); };
        return {lanes(first.a1, second.a1), lanes(first.a2, second.a2), lanes(first.a3, second.a3),
                lanes(first.m0, second.m0), lanes(first.m1, second.m1), lanes(first.m2, second.m2)};
    }

    /// Lanes 0-1 of each input are its channels.
    std::array<F32x4, 2> tick(const Coefficients& c, F32x4 x_first, F32x4 x_second) {
        const F32x4 y = both.tick(c, low_halves(x_first, x_second));
        return {low_half(y), high_half(y)};
    }

    /// Packs the bands of two channels' pairs, stage by stage.
    void pack(const Lr4Pair<float>& left, const Lr4Pair<float>& right) {
        for (std::size_t s = 0; s < 2; ++s) {
            both.stages[s] = dsp::pack(left.first.stages[s], right.first.stages[s],
                                       left.second.stages[s], right.second.stages[s]);
        }
    }
    void unpack(Lr4Pair<float>& left, Lr4Pair<float>& right) const {
        for (std::size_t s = 0; s < 2; ++s) {
            left.first.stages[s] = dsp::unpack(both.stages[s], 0);
            right.first.stages[s] = dsp::unpack(both.stages[s], 1);
            left.second.stages[s] = dsp::unpack(both.stages[s], 2);
            right.second.stages[s] = dsp::unpack(both.stages[s], 3);
        }
    }
};

}  // namespace tarnwick::dsp
