// The built VST3 bundle through our VST3 loader, next to the built CLAP: the
// same sound bit for bit, the same saved bytes, a project of one format
// loading in the other, and the parameters a VST3 host sees.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

#include "clap_loader.h"
#include "e2e_support.h"
#include "e2e_vst3_support.h"
#include "tarnwick/vst3/strings.h"
#include "vst3_loader.h"

namespace ostrel::e2e {
namespace {

using tarnwick::host::HostedVst3;

/// A loud sub under a busy top, with bursts of noise.
Channels program(std::size_t channels, std::size_t frames, double rate) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.25);
    Channels out(channels, std::vector<float>(frames));
    for (std::size_t c = 0; c < channels; ++c) {
        for (std::size_t n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / rate;
            out[c][n] = static_cast<float>(0.9 * std::sin(2 * std::numbers::pi * 50.0 * t) +
                                           0.8 * std::sin(2 * std::numbers::pi * 3100.0 * t) +
                                           (n % 4000 < 400 ? noise(rng) : 0.0));
        }
    }
    return out;
}

/// Parameter changes between blocks: (block index, parameter name, normalized value).
struct Change {
    std::size_t block;
    const char* name;
    double value;
};
const Change CHANGES[] = {{0, "Drive", 0.6}, {3, "Soft", 0.4},   {5, "Ceiling", 0.8},
                          {7, "Split", 0.3}, {9, "Bypass", 1.0}, {14, "Bypass", 0.0},
                          {16, "Hold", 0.9}, {18, "Drive", 1.0}};

TEST(Vst3Plugin, SoundsBitForBitLikeTheClap) {
    for (std::uint32_t channels : {2u, 1u}) {
        for (double rate : {44100.0, 48000.0, 96000.0}) {
            for (std::uint32_t block : {1u, 64u, 1000u, 4096u}) {
                const std::size_t blocks = block == 1 ? 2000 : 24;
                const Channels in = program(channels, blocks * block, rate);
                auto clap = make_plugin();
                ASSERT_TRUE(select_config(*clap, channels == 2 ? 0 : 1));
                ASSERT_TRUE(clap->activate(rate, 1, block));
                ASSERT_TRUE(clap->start_processing());
                auto vst3 = make_vst3();
                ASSERT_TRUE(vst3->set_channels(channels));
                ASSERT_TRUE(vst3->activate(rate, block));
                Channels clap_out(channels, std::vector<float>(in[0].size()));
                Channels vst3_out = clap_out;
                Channels bin(channels, std::vector<float>(block)), bout = bin;
                for (std::size_t b = 0; b < blocks; ++b) {
                    // Changes arrive at block starts in both formats.
                    const std::size_t at = block == 1 ? b / 100 : b;
                    for (const Change& c : CHANGES) {
                        if (c.block != at || (block == 1 && b % 100 != 0)) continue;
                        clap->queue({*clap->find_param(c.name), c.value});
                        vst3->queue(*vst3->find_param(c.name), c.value);
                    }
                    for (std::size_t c = 0; c < channels; ++c)
                        std::copy_n(in[c].begin() + static_cast<std::ptrdiff_t>(b * block), block,
                                    bin[c].begin());
                    clap->process(bin, bout, block);
                    for (std::size_t c = 0; c < channels; ++c)
                        std::copy_n(bout[c].begin(), block,
                                    clap_out[c].begin() + static_cast<std::ptrdiff_t>(b * block));
                    ASSERT_EQ(vst3->process(bin, bout, block), V3_OK);
                    for (std::size_t c = 0; c < channels; ++c)
                        std::copy_n(bout[c].begin(), block,
                                    vst3_out[c].begin() + static_cast<std::ptrdiff_t>(b * block));
                }
                EXPECT_TRUE(same_bits(clap_out, vst3_out))
                    << channels << " channels, " << rate << " Hz, blocks of " << block;
            }
        }
    }
}

TEST(Vst3Plugin, SavesTheClapBytesAndLoadsEitherFormatsProjects) {
    auto clap = make_plugin();
    auto vst3 = make_vst3();
    const double values[] = {0.123456789, 0.987654321, 0.37589687, 0.7777777, 0.31415926, 1.0};
    const char* names[] = {"Drive", "Ceiling", "Split", "Hold", "Soft", "Bypass"};
    for (std::size_t i = 0; i < 6; ++i) {
        clap->queue({*clap->find_param(names[i]), values[i]});
        vst3->queue(*vst3->find_param(names[i]), values[i]);
    }
    clap->flush();
    Channels in(2, std::vector<float>(16)), out = in;
    ASSERT_TRUE(vst3->activate(48000.0, 16));
    vst3->process(in, out, 16);  // the queued values reach the component
    const auto clap_state = clap->save_state();
    const auto vst3_state = vst3->save_state();
    ASSERT_TRUE(clap_state && vst3_state);
    EXPECT_EQ(*clap_state, *vst3_state);

    // A CLAP project in the VST3 plug-in and back.
    auto from_clap = make_vst3();
    ASSERT_TRUE(from_clap->load_state(*clap_state));
    for (const char* name : names) {
        const clap_id id = *clap->find_param(name);
        double clap_value = 0.0;
        params_of(*clap).get_value(clap->plugin(), id, &clap_value);
        EXPECT_EQ(from_clap->normalized(*from_clap->find_param(name)), clap_value) << name;
    }
    EXPECT_EQ(from_clap->save_state(), clap_state);
    auto from_vst3 = make_plugin();
    ASSERT_TRUE(from_vst3->load_state(*vst3_state));
    EXPECT_EQ(from_vst3->save_state(), clap_state);

    // A damaged project is refused and changes nothing.
    const std::string damaged = R"({"params":{"drive":{"f64":3.0}},"fields":{}})";
    EXPECT_FALSE(from_clap->load_state(blob_of(damaged, damaged.size())));
    EXPECT_EQ(from_clap->save_state(), clap_state);
}

TEST(Vst3Plugin, ParametersMatchTheClapOnes) {
    auto clap = make_plugin();
    auto vst3 = make_vst3();
    const auto& params = params_of(*clap);
    ASSERT_EQ(vst3->param_count(), static_cast<std::int32_t>(params.count(clap->plugin())));
    for (std::uint32_t i = 0; i < params.count(clap->plugin()); ++i) {
        clap_param_info_t c{};
        ASSERT_TRUE(params.get_info(clap->plugin(), i, &c));
        const auto v = vst3->param_info(static_cast<std::int32_t>(i));
        ASSERT_TRUE(v);
        EXPECT_EQ(v->param_id, c.id);
        EXPECT_EQ(tarnwick::vst3::from_utf16(v->title), c.name);
        EXPECT_EQ(v->default_normalised_value, c.default_value) << c.name;
        EXPECT_EQ(v->step_count, (c.flags & CLAP_PARAM_IS_STEPPED) != 0 ? 1 : 0) << c.name;
        EXPECT_EQ((v->flags & V3_PARAM_IS_BYPASS) != 0, (c.flags & CLAP_PARAM_IS_BYPASS) != 0);
        EXPECT_NE(v->flags & V3_PARAM_CAN_AUTOMATE, 0);
        for (double n : {0.0, 0.123456789, 0.5, 0.975, 1.0}) {
            char text[256] = {};
            params.value_to_text(clap->plugin(), c.id, n, text, sizeof text);
            if (n == 0.0 || n == 0.5 || n == 1.0) {
                EXPECT_EQ(vst3->value_text(c.id, n), text) << c.name << " " << n;
            }
            double clap_value = -1.0;
            const bool clap_ok = params.text_to_value(clap->plugin(), c.id, text, &clap_value);
            const auto vst3_value = vst3->text_value(c.id, text);
            EXPECT_EQ(vst3_value.has_value(), clap_ok);
            if (vst3_value) {
                EXPECT_EQ(*vst3_value, clap_value) << c.name << " " << text;
            }
        }
    }
    EXPECT_FALSE(vst3->text_value(*vst3->find_param("Drive"), "loud"));
}

TEST(Vst3Plugin, TextsOfValuesTheHostKeptAsFloatsReadAsTheyWereSet) {
    // Hosts such as Ardour keep a normalized value as a float and ask for its
    // text: it reads as the value set, as normalizedParamToPlain gives it.
    auto vst3 = make_vst3();
    const struct {
        const char* name;
        double plain;
        const char* text;
    } cases[] = {{"Ceiling", -1.0, "-1 dB"},   {"Soft", 30.0, "30 %"},
                 {"Ceiling", -0.3, "-0.3 dB"}, {"Hold", 60.0, "60 ms"},
                 {"Split", 110.0, "110 Hz"},   {"Drive", 8.0, "8 dB"}};
    for (const auto& c : cases) {
        const v3_param_id id = *vst3->find_param(c.name);
        const auto kept = static_cast<float>(
            v3_cpp_obj(vst3->controller())
                ->plain_parameter_to_normalised(vst3->controller(), id, c.plain));
        EXPECT_EQ(vst3->value_text(id, kept), c.text) << c.name;
        EXPECT_EQ(v3_cpp_obj(vst3->controller())
                      ->normalised_parameter_to_plain(vst3->controller(), id, kept),
                  static_cast<double>(static_cast<float>(c.plain)))
            << c.name;
    }
}

TEST(Vst3Plugin, ProcessingRules) {
    auto vst3 = make_vst3();
    // Stereo or mono in and out, nothing else.
    v3_speaker_arrangement stereo = V3_SPEAKER_L | V3_SPEAKER_R, mono = V3_SPEAKER_M;
    v3_speaker_arrangement surround = stereo | V3_SPEAKER_C;
    auto* proc = vst3->processor();
    EXPECT_NE(v3_cpp_obj(proc)->set_bus_arrangements(proc, &stereo, 1, &mono, 1), V3_OK);
    EXPECT_NE(v3_cpp_obj(proc)->set_bus_arrangements(proc, &surround, 1, &surround, 1), V3_OK);
    EXPECT_NE(v3_cpp_obj(proc)->can_process_sample_size(proc, V3_SAMPLE_64), V3_OK);
    EXPECT_EQ(v3_cpp_obj(proc)->can_process_sample_size(proc, V3_SAMPLE_32), V3_OK);
    // Rates the engine cannot run at are refused in the set-up.
    EXPECT_FALSE(vst3->activate(7999.0, 512));
    EXPECT_FALSE(vst3->activate(384001.0, 512));
    ASSERT_TRUE(vst3->activate(48000.0, 512));
    EXPECT_EQ(vst3->latency(), 37u);
    EXPECT_EQ(vst3->tail(), 0u);
    Channels in(2, std::vector<float>(512, 0.1f)), out = in;
    EXPECT_EQ(vst3->process(in, out, 512), V3_OK);
    EXPECT_EQ(vst3->tail(), 0xFFFFFFFFu);  // as the CLAP reports it once processing
}

}  // namespace
}  // namespace ostrel::e2e
