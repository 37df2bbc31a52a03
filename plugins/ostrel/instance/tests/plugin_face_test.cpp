// The rules every format's shell relies on, said once in the face: the
// parameters as hosts list them, the value hosts are answered, the last
// finite host value winning, the tail, the rates and channels taken, and
// what a load tells the shell.

#include "ostrel/instance/plugin_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "persisted_state.h"

namespace ostrel {
namespace {

TEST(PluginFace, ParametersAsHostsListThem) {
    PluginFace face;
    ASSERT_EQ(PluginFace::param_count(), PARAM_COUNT);
    const char* units[] = {"dB", "dB", "Hz", "ms", "%", ""};
    for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
        const ParamDescription& p = PluginFace::param(i);
        EXPECT_EQ(p.id, param_id_hash(PARAMS[i].id));
        EXPECT_EQ(PluginFace::param_index(p.id), i);
        EXPECT_EQ(p.key, PARAMS[i].id);
        EXPECT_EQ(p.unit, units[i]);
        // A new instance answers exactly the default its description reports.
        EXPECT_EQ(face.param_value(i), p.default_normalized) << p.key;
        EXPECT_EQ(face.param_plain(i), p.default_plain) << p.key;
        EXPECT_EQ(p.stepped, i == BYPASS);
        EXPECT_EQ(p.is_bypass, i == BYPASS);
    }
    EXPECT_FALSE(PluginFace::param_index(12345));
}

TEST(PluginFace, TheLastFiniteHostValueWinsAndModulationIsNotAnswered) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    PluginFace face;
    for (double v : {0.25, nan, std::numeric_limits<double>::infinity()})
        face.set_param(DRIVE, v);
    EXPECT_EQ(face.param_plain(DRIVE), 6.0);
    face.modulate_param(DRIVE, 0.5);
    face.modulate_param(DRIVE, nan);
    EXPECT_EQ(face.param_value(DRIVE), 0.25);  // hosts keep modulation themselves
    face.set_param_from_port(SPLIT, 1000.0);   // a plain value is brought into range
    EXPECT_EQ(face.param_plain(SPLIT), 300.0);
}

TEST(PluginFace, AValueReadsBackAsSetThoughTheHostKeptItAsAFloat) {
    // Every preset's values and values a user types, through a host that
    // keeps normalized values in single precision (Ardour's VST3 controls).
    std::vector<std::pair<std::size_t, float>> values{
        {DRIVE, 6.0f}, {CEILING, -0.3f}, {SPLIT, 123.4f}, {HOLD, 45.5f}, {SOFT, 33.3f}};
    for (std::size_t p = 0; p < PluginFace::preset_count(); ++p) {
        for (std::size_t i = 0; i < PARAM_COUNT; ++i)
            values.emplace_back(i, PluginFace::preset(p).values()[i]);
    }
    for (const auto& [index, plain] : values) {
        SCOPED_TRACE(::testing::Message() << PARAMS[index].id << " " << plain);
        const double normalized = PluginFace::to_normalized(index, plain);
        EXPECT_EQ(PluginFace::shown_plain(index, normalized), plain);
        EXPECT_EQ(PluginFace::shown_plain(index, static_cast<float>(normalized)), plain);
    }
    // Values between decimals stay as the mapping gives them.
    EXPECT_EQ(PluginFace::shown_plain(DRIVE, 0.123456789), static_cast<float>(0.123456789 * 24.0));
}

TEST(PluginFace, TailRatesAndChannels) {
    PluginFace face;
    EXPECT_EQ(PluginFace::latency(), 37u);
    for (double rate : {8000.0, 44100.0, 384000.0})
        EXPECT_TRUE(PluginFace::accepts_rate(rate)) << rate;
    for (double rate : {7999.0, 384001.0, 0.0, std::nan("")})
        EXPECT_FALSE(PluginFace::accepts_rate(rate)) << rate;
    EXPECT_TRUE(PluginFace::accepts_channels(2, 2));
    EXPECT_TRUE(PluginFace::accepts_channels(1, 1));
    EXPECT_FALSE(PluginFace::accepts_channels(2, 1));
    EXPECT_FALSE(PluginFace::accepts_channels(6, 6));

    ASSERT_TRUE(face.activate(2, 48000.0, 64));
    face.start_processing();
    EXPECT_EQ(face.tail(), 0u);
    std::vector<float> left(64, 0.1f), right(64, 0.1f);
    float* channels[2] = {left.data(), right.data()};
    EXPECT_EQ(face.process({channels, 2, channels, 2, 64}), ProcessStatus::KeepAlive);
    EXPECT_EQ(face.tail(), PluginFace::ENDLESS_TAIL);
    face.start_processing();  // a new run starts without a tail
    EXPECT_EQ(face.tail(), 0u);
}

TEST(PluginFace, ALoadTellsTheShellWhatToTellItsHost) {
    PluginFace face;
    EXPECT_FALSE(
        face.load_state_document(R"({"params":{"drive":{"f64":3.0}},"fields":{}})").applied);
    EXPECT_EQ(face.param_plain(DRIVE), 0.0);
    const LoadOutcome loaded =
        face.load_state_document(R"({"params":{"drive":{"f32":6.0}},"fields":{}})");
    EXPECT_TRUE(loaded.applied && loaded.engine_ready);
    EXPECT_EQ(face.param_plain(DRIVE), 6.0);
    // A face without an editor: its editor verbs answer no.
    EXPECT_FALSE(face.has_editor());
    std::string error;
    EXPECT_FALSE(face.open_editor(0, {}, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace ostrel
