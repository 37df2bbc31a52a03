// Checks that tanh_f_fast, of one float and of four side by side, gives the
// same float as tanh_f (the double tanh rounded to float) for every input the
// engine can hand it: the knee's
// argument is non-negative (or +inf, or NaN), so all floats from +0 up to the
// largest NaN pattern. `--step N` checks every N-th bit pattern (for CI);
// without it every one of the 2^31 patterns is checked.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <array>

#include "tarnwick/dsp/float_ops.h"
#include "tarnwick/dsp/tanh_lanes.h"

int main(int argc, char** argv) {
    std::uint32_t step = 1;
    if (argc == 3 && std::string(argv[1]) == "--step")
        step = static_cast<std::uint32_t>(std::atoi(argv[2]));
    if (step == 0) step = 1;
    std::uint64_t checked = 0, differences = 0, slow = 0;
    const auto differ = [&](const char* form, float x, float fast, float reference) {
        if (std::memcmp(&fast, &reference, sizeof fast) == 0) return;
        if (differences++ < 10) {
            std::printf("difference (%s) at %a: %a vs %a\n", form, static_cast<double>(x),
                        static_cast<double>(fast), static_cast<double>(reference));
        }
    };
    // The lanes form takes four inputs in turn, each lane wanted.
    std::array<float, 4> group{}, group_reference{};
    std::size_t grouped = 0;
    const auto check_group = [&] {
        using tarnwick::dsp::F32x4;
        const auto lanes = tarnwick::dsp::tanh_f_fast(F32x4::of(group), F32x4::all_set()).lanes();
        for (std::size_t i = 0; i < grouped; ++i)
            differ("4 lanes", group[i], lanes[i], group_reference[i]);
        grouped = 0;
    };
    for (std::uint64_t bits = 0; bits <= 0x7fffffffu; bits += step) {
        const auto pattern = static_cast<std::uint32_t>(bits);
        float x;
        std::memcpy(&x, &pattern, sizeof x);
        const float fast = tarnwick::dsp::tanh_f_fast(x);
        const float reference = tarnwick::dsp::tanh_f(x);
        ++checked;
        differ("1 float", x, fast, reference);
        group[grouped] = x;
        group_reference[grouped++] = reference;
        if (grouped == 4) check_group();
        // How often the guard sent the value to the double tanh.
        const float a = x;
        if (a >= 0x1p-12f && a < 9.5f) {
            const double e = std::exp(2.0 * static_cast<double>(a));
            const double t = 1.0 - 2.0 / (e + 1.0);
            slow +=
                static_cast<float>(t * (1.0 - 0x1p-36)) != static_cast<float>(t * (1.0 + 0x1p-36));
        }
    }
    if (grouped > 0) check_group();
    std::printf(
        "tanh_f_fast: %llu inputs checked (every %u-th non-negative float pattern), "
        "%llu differences (one float and four lanes), %llu decided by the double tanh\n",
        static_cast<unsigned long long>(checked), step,
        static_cast<unsigned long long>(differences), static_cast<unsigned long long>(slow));
    return differences == 0 ? 0 : 1;
}
