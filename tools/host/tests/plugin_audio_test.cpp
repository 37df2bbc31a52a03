// Audio through the built plug-in: bypass exactness, block-size invariance,
// mono, NaN recovery, buffers that share memory and 64-bit-only buffers.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>

#include "e2e_support.h"
#include "tarnwick/clap/host_surfaces_1_2.h"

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

std::unique_ptr<tarnwick::host::HostedPlugin> running(clap_id config = 0, double drive = 0.5,
                                                      std::uint32_t max_frames = 4096) {
    auto p = make_plugin();
    EXPECT_TRUE(select_config(*p, config));
    set_param(*p, "Drive", drive);
    EXPECT_TRUE(p->activate(48000.0, 1, max_frames));
    EXPECT_TRUE(p->start_processing());
    return p;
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
    const auto frames = static_cast<std::uint32_t>(in[0].size());
    auto p = running(0, 0.5, frames);
    Channels buffer = in, out(2, std::vector<float>(in[0].size()));
    p->process(buffer, out, frames, true);
    EXPECT_TRUE(same_bits(out, render(*running(0, 0.5, frames), in, in[0].size())));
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

TEST(PluginAudio, TheHostsGainMeterReadsHowHardTheTopIsClipped) {
    const auto gain_after = [](double drive, double level, bool stopped) {
        auto p = running(0, drive);
        const auto* meter =
            p->extension<clap_plugin_gain_adjustment_metering_t>(CLAP_EXT_GAIN_ADJUSTMENT_METERING);
        EXPECT_NE(meter, nullptr);
        if (meter == nullptr) return 1.0;
        Channels in = program(2, 24000);
        for (auto& channel : in) {
            for (float& v : channel)
                v = static_cast<float>(static_cast<double>(v) * level);
        }
        (void)render(*p, in, 512);
        if (stopped) p->stop_processing();
        return meter->get(p->plugin());
    };
    EXPECT_LT(gain_after(0.5, 1.0, false), -3.0);  // clipped hard: a reduction
    const double quiet = gain_after(0.0, 0.01, false);
    EXPECT_EQ(quiet, 0.0);
    EXPECT_FALSE(std::signbit(quiet));           // 0, not -0
    EXPECT_EQ(gain_after(0.5, 1.0, true), 0.0);  // not processing: no reduction
}

TEST(PluginAudio, NanInputDoesNotCrashAndResetRecovers) {
    auto p = running();
    Channels poison(2, std::vector<float>(1000, std::nanf("")));
    render(*p, poison, 256);
    p->reset();
    const Channels in = program(2, 5000);
    EXPECT_TRUE(same_bits(render(*p, in, 256), render(*running(), in, 256)));
}

/// How a host lays out a block's input and output channels in memory.
enum class Layout { OutputAfterInput, OutputBeforeInput, Crosswise };

/// Renders `input` in 512-frame blocks with the input and output channels
/// sharing memory as `layout` says.
Channels render_aliased(tarnwick::host::HostedPlugin& p, const Channels& input, Layout layout) {
    constexpr std::uint32_t block = 512;
    constexpr std::size_t offset = 16;
    const std::size_t frames = input[0].size();
    Channels out(2, std::vector<float>(frames));
    std::vector<std::vector<float>> memory(2, std::vector<float>(block + offset));
    for (std::size_t start = 0; start < frames; start += block) {
        float* in_ptrs[2];
        float* out_ptrs[2];
        for (std::size_t c = 0; c < 2; ++c) {
            float* base = memory[c].data();
            in_ptrs[c] = layout == Layout::OutputBeforeInput ? base + offset : base;
            out_ptrs[c] = layout == Layout::OutputAfterInput    ? base + offset
                          : layout == Layout::OutputBeforeInput ? base
                                                                : memory[1 - c].data();
        }
        for (std::size_t c = 0; c < 2; ++c)
            std::copy_n(input[c].begin() + static_cast<std::ptrdiff_t>(start), block, in_ptrs[c]);
        clap_audio_buffer_t in{in_ptrs, nullptr, 2, 0, 0};
        clap_audio_buffer_t outb{out_ptrs, nullptr, 2, 0, 0};
        EXPECT_EQ(p.process_raw(one_bus_block(in, outb, static_cast<std::uint32_t>(block))),
                  CLAP_PROCESS_CONTINUE);
        for (std::size_t c = 0; c < 2; ++c) {
            std::copy_n(out_ptrs[c], block, out[c].begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    return out;
}

TEST(PluginAudio, BuffersSharingMemorySoundLikeSeparateOnes) {
    Channels in = program(2, 8 * 512);
    for (std::size_t n = 0; n < in[1].size(); ++n)
        in[1][n] *= 0.5f;  // channels that differ, so a swap shows
    const Channels separate = render(*running(), in, 512);
    for (Layout layout : {Layout::OutputAfterInput, Layout::OutputBeforeInput, Layout::Crosswise}) {
        auto p = running();
        EXPECT_TRUE(same_bits(render_aliased(*p, in, layout), separate))
            << "layout " << static_cast<int>(layout);
    }
}

TEST(PluginAudio, OnlySixtyFourBitBuffersAreRefused) {
    auto p = running();
    std::vector<double> left(64, 0.25), right(64, 0.25);
    double* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t in{nullptr, channels, 2, 0, 0};
    clap_audio_buffer_t out{nullptr, channels, 2, 0, 0};
    EXPECT_EQ(p->process_raw(one_bus_block(in, out, 64)), CLAP_PROCESS_ERROR);
    p->run_main_thread_callback();
    ASSERT_EQ(p->log.size(), 1u);
    EXPECT_NE(p->log[0].find("64-bit"), std::string::npos) << p->log[0];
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
