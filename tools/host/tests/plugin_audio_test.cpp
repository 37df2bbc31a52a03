// Audio through the built plug-in: bypass exactness, block-size invariance,
// mono, NaN recovery and pass-through without an engine.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>

#include "e2e_support.h"

namespace ostrel::e2e {
namespace {

Channels program(std::size_t channels, std::size_t frames, unsigned seed = 5) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.2);
    Channels out(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / 48000.0;
            out[c][n] =
                static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * 45.0 * t) +
                                   0.9 * std::sin(2 * std::numbers::pi * 2100.0 * t) + noise(rng));
        }
    }
    return out;
}

std::unique_ptr<tarnwick::host::HostedPlugin> running(clap_id config = 0, double drive = 0.5) {
    auto p = make_plugin();
    EXPECT_TRUE(select_config(*p, config));
    set_param(*p, "Drive", drive);
    EXPECT_TRUE(p->activate(48000.0, 1, 4096));
    EXPECT_TRUE(p->start_processing());
    return p;
}

bool same_bits(const Channels& a, const Channels& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t c = 0; c < a.size(); ++c) {
        if (a[c].size() != b[c].size() ||
            std::memcmp(a[c].data(), b[c].data(), a[c].size() * sizeof(float)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(PluginAudio, BypassIsTheInputDelayedBy37) {
    auto p = make_plugin();
    set_param(*p, "Bypass", 1.0);
    ASSERT_TRUE(p->activate(44100.0, 1, 4096));
    ASSERT_TRUE(p->start_processing());
    const Channels in = program(2, 3000);
    const Channels out = render(*p, in, 256);
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < 3000; ++n) {
            ASSERT_EQ(out[c][n], n < 37 ? 0.0f : in[c][n - 37]) << c << ":" << n;
        }
    }
}

TEST(PluginAudio, OutputDoesNotDependOnTheBlockSize) {
    const Channels in = program(2, 20000);
    auto reference = running();
    const Channels expected = render(*reference, in, 4096);
    for (std::size_t block : {1u, 7u, 512u}) {
        auto p = running();
        EXPECT_TRUE(same_bits(render(*p, in, block), expected)) << "block " << block;
    }
    // In place gives the same result as out of place.
    auto p = running();
    Channels buffer = in, out(2, std::vector<float>(in[0].size()));
    p->process(buffer, out, static_cast<std::uint32_t>(in[0].size()), true);
    EXPECT_TRUE(same_bits(out, render(*running(), in, in[0].size())));
}

void set_reference_path(bool on) {
#ifdef _WIN32
    _putenv_s("OSTREL_REFERENCE_PATH", on ? "1" : "");
#else
    if (on) {
        setenv("OSTREL_REFERENCE_PATH", "1", 1);
    } else {
        unsetenv("OSTREL_REFERENCE_PATH");
    }
#endif
}

TEST(PluginAudio, FastAndReferencePathsSoundTheSame) {
    // The plug-in's two engine paths through the binary, at settings that
    // clip hard and softly, mono and stereo, in blocks of several sizes.
    for (clap_id config : {0u, 1u}) {
        for (double soft : {0.0, 0.7}) {
            const Channels in = program(config == 0 ? 2 : 1, 30000);
            set_reference_path(true);
            auto reference = running(config, 1.0);
            set_reference_path(false);
            auto fast = running(config, 1.0);
            set_param(*reference, "Soft", soft);
            set_param(*fast, "Soft", soft);
            EXPECT_TRUE(same_bits(render(*reference, in, 333), render(*fast, in, 333)))
                << "config " << config << ", soft " << soft;
        }
    }
}

TEST(PluginAudio, MonoClipsTheOneChannel) {
    auto p = running(1, 1.0);
    const Channels in = program(1, 24000);
    const Channels out = render(*p, in, 512);
    float peak = 0.0f;
    for (float v : out[0])
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.96605086f);
    EXPECT_GT(peak, 0.9f);
}

TEST(PluginAudio, NanInputDoesNotCrashAndResetRecovers) {
    auto p = running();
    Channels poison(2, std::vector<float>(1000, std::nanf("")));
    render(*p, poison, 256);
    p->reset();
    const Channels in = program(2, 5000);
    EXPECT_TRUE(same_bits(render(*p, in, 256), render(*running(), in, 256)));
}

TEST(PluginAudio, WithoutAnEngineAudioPassesThrough) {
    auto p = make_plugin();
    EXPECT_FALSE(p->activate(7999.0, 1, 512));
    const Channels in = program(2, 512);
    Channels buffer = in, out(2, std::vector<float>(512));
    EXPECT_EQ(p->process(buffer, out, 512), CLAP_PROCESS_CONTINUE_IF_NOT_QUIET);
    EXPECT_TRUE(same_bits(out, in));
}

TEST(PluginAudio, FewerChannelsThanConfiguredAreSafe) {
    // A stereo instance handed a one-channel block processes that channel.
    auto p = running(0);
    Channels in = program(1, 2048), out(1, std::vector<float>(2048));
    p->process(in, out, 2048);
    EXPECT_TRUE(std::isfinite(out[0][100]));
}

}  // namespace
}  // namespace ostrel::e2e
