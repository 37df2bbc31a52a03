// Prints, for each transcendental the engine rounds from double, a digest of
// its float results over evenly spaced bit patterns of the inputs the engine
// can hand it. Two builds whose digests match give the same floats there:
// the processors' C libraries agree. `--points N` sets the inputs per
// function (a million by default); `--all` takes every pattern.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tarnwick/dsp/float_ops.h"

namespace {

std::uint32_t bits_of(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Domain {
    const char* name;
    float (*function)(float);
    float low, high;  // same sign: the bit patterns between them are the floats between
};

// The knee's argument, glide and release exponents, the crossover's tan, the
// FIR design's sine, the meters' logarithm, drive and ceiling gains (each
// sign of a two-signed domain on its own).
using namespace tarnwick::dsp;
const Domain DOMAINS[] = {
    {"tanh_f_fast", tanh_f_fast, 0.0f, 10.0f}, {"tanh_f", tanh_f, 0.0f, 10.0f},
    {"exp_f", exp_f, -0.0f, -20.0f},           {"tan_f", tan_f, 0.0f, 1.5707964f},
    {"sin_f-", sin_f, -0.0f, -8.0f},           {"sin_f+", sin_f, 0.0f, 8.0f},
    {"log10_f", log10_f, 0.0f, 1e7f},          {"db_to_gain-", db_to_gain, -0.0f, -200.0f},
    {"db_to_gain+", db_to_gain, 0.0f, 200.0f}};

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t points = 1000000;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--all") {
            all = true;
        } else if (arg == "--points" && i + 1 < argc) {
            points = std::strtoull(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: function_digest [--points N | --all]\n");
            return 2;
        }
    }
    if (points == 0) points = 1;
    for (const Domain& d : DOMAINS) {
        const std::uint64_t low = bits_of(d.low), high = bits_of(d.high);
        const std::uint64_t step = all ? 1 : (high - low) / points + 1;
        std::uint64_t hash = 0xcbf29ce484222325u, count = 0;  // FNV-1a over the result bits
        for (std::uint64_t b = low; b <= high; b += step) {
            float x;
            const auto pattern = static_cast<std::uint32_t>(b);
            std::memcpy(&x, &pattern, sizeof x);
            const std::uint32_t y = bits_of(d.function(x));
            for (int byte = 0; byte < 4; ++byte) {
                hash ^= (y >> (8 * byte)) & 0xffu;
                hash *= 0x100000001b3u;
            }
            ++count;
        }
        std::printf("%-12s %10llu inputs  %016llx\n", d.name,
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(hash));
    }
    return 0;
}
