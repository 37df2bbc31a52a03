// The LV2 shell's state and control ports: the saved document is the other
// formats' document, any format's saved bytes load, and a host that restores
// port values as well as the state ends with the same values in either order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "lv2_test_host.h"

namespace ostrel::lv2 {
namespace {

using testing::StoredValue;
using testing::TestHost;

/// A document with Drive 12 and Ceiling -1, as another instance saves it.
std::string saved_document() {
    TestHost source;
    source.controls[DRIVE] = 12.0f;
    source.controls[CEILING] = -1.0f;
    source.activate();
    source.run();
    return source.plugin().face.state_document();
}

TEST(Lv2State, SavesTheDocumentTheOtherFormatsSave) {
    TestHost host;
    ASSERT_TRUE(host.loaded());
    StoredValue stored;
    ASSERT_EQ(host.save(stored), LV2_STATE_SUCCESS);
    EXPECT_EQ(stored.key, host.urid(DOCUMENT_KEY));
    EXPECT_EQ(stored.type, host.urid(LV2_ATOM__String));
    // The CLAP and VST3 state: an 8-byte length, then this very document.
    std::string blob;
    ASSERT_TRUE(host.plugin().face.save_state([&](const char* data, std::uint64_t size) {
        blob.append(data, size);
        return static_cast<std::int64_t>(size);
    }));
    EXPECT_EQ(std::string(stored.bytes.data()), blob.substr(8));
    EXPECT_EQ(stored.bytes.size(), blob.size() - 8 + 1);  // a string counts its null
}

TEST(Lv2State, RestoresAnyFormsSavedBytes) {
    const std::string document = saved_document();
    std::string blob(8, '\0');
    for (std::size_t i = 0; i < 8; ++i)
        blob[i] = static_cast<char>((document.size() >> (8 * i)) & 0xff);
    blob += document;
    struct Case {
        const char* name;
        std::string bytes;
        bool as_string;
    };
    for (const Case& c :
         {Case{"document as string", document, true}, Case{"document as chunk", document, false},
          Case{"CLAP/VST3 bytes as chunk", blob, false}}) {
        SCOPED_TRACE(c.name);
        TestHost host;
        ASSERT_EQ(host.restore(host.document_value(c.bytes, c.as_string)), LV2_STATE_SUCCESS);
        EXPECT_EQ(host.plugin().face.param_plain(DRIVE), 12.0);
        EXPECT_EQ(host.plugin().face.state_document(), document);
    }
}

TEST(Lv2State, ADamagedOrForeignValueChangesNothing) {
    TestHost host;
    host.controls[DRIVE] = 3.0f;
    host.activate();
    host.run();
    const std::string before = host.plugin().face.state_document();
    EXPECT_EQ(host.restore(host.document_value("{\"version\":\"0.1.0\",\"params\":")),
              LV2_STATE_ERR_UNKNOWN);
    StoredValue foreign = host.document_value(saved_document());
    foreign.type = host.urid(LV2_ATOM__Float);
    EXPECT_EQ(host.restore(foreign), LV2_STATE_ERR_BAD_TYPE);
    EXPECT_EQ(host.restore(StoredValue{}), LV2_STATE_ERR_NO_PROPERTY);
    EXPECT_EQ(host.plugin().face.state_document(), before);
}

TEST(Lv2State, WithoutTheUridMapTheSoundIsTheSameAndThereIsNoState) {
    TestHost with_map, without_map(2, false);
    ASSERT_TRUE(without_map.loaded());
    for (TestHost* host : {&with_map, &without_map}) {
        host->controls[DRIVE] = 18.0f;
        for (std::size_t i = 0; i < TestHost::BLOCK; ++i)
            host->in[0][i] = host->in[1][i] = 0.9f * std::sin(0.05f * static_cast<float>(i));
        host->activate();
        host->run();
    }
    EXPECT_EQ(with_map.out[0], without_map.out[0]);
    StoredValue stored;
    EXPECT_EQ(without_map.save(stored), LV2_STATE_ERR_NO_FEATURE);
}

TEST(Lv2Ports, ASaveKeepsWhatTheBlocksAppliedAndChangesNothing) {
    // save() may run beside run(): it reads no port and writes no value; a
    // port the host set since the last block counts from the next block on
    // (the host keeps its port values with the state and sets them again).
    TestHost host;
    host.activate();
    host.controls[DRIVE] = 6.0f;
    host.run();
    host.controls[DRIVE] = 12.0f;  // set, no block since
    StoredValue stored;
    ASSERT_EQ(host.save(stored), LV2_STATE_SUCCESS);
    EXPECT_NE(std::string(stored.bytes.data()).find("\"drive\":{\"f32\":6.0}"), std::string::npos);
    EXPECT_EQ(host.plugin().face.param_plain(DRIVE), 6.0);
    host.run();
    ASSERT_EQ(host.save(stored), LV2_STATE_SUCCESS);
    EXPECT_NE(std::string(stored.bytes.data()).find("\"drive\":{\"f32\":12.0}"), std::string::npos);
}

TEST(Lv2Ports, PortsAndStateRestoredInEitherOrderEndAlike) {
    const std::string document = saved_document();
    // The host restores its port values (the ones it saved with the state,
    // or stale defaults) before or after the state.
    for (const bool ports_first : {true, false}) {
        for (const bool ports_match : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "ports first " << ports_first << ", ports match " << ports_match);
            TestHost host;
            host.activate();
            host.run();
            const auto set_ports = [&] {
                if (!ports_match) return;
                host.controls[DRIVE] = 12.0f;
                host.controls[CEILING] = -1.0f;
            };
            if (ports_first) set_ports();
            ASSERT_EQ(host.restore(host.document_value(document)), LV2_STATE_SUCCESS);
            if (!ports_first) set_ports();
            host.run();
            EXPECT_EQ(host.plugin().face.param_plain(DRIVE), 12.0);
            EXPECT_EQ(host.plugin().face.param_plain(CEILING), -1.0);
        }
    }
}

TEST(Lv2Ports, APortChangeAppliesOnceAndANonFiniteValueIsIgnored) {
    TestHost host;
    host.activate();
    host.controls[DRIVE] = 6.0f;
    host.run();
    EXPECT_EQ(host.latency, 37.0f);
    // The editor moves Drive; the unchanged port does not pull it back.
    host.plugin().face.set_param_from_port(DRIVE, 9.0);
    host.run();
    EXPECT_EQ(host.plugin().face.param_plain(DRIVE), 9.0);
    host.controls[DRIVE] = std::nanf("");
    host.run();
    EXPECT_EQ(host.plugin().face.param_plain(DRIVE), 9.0);
    host.controls[DRIVE] = 100.0f;  // clamped to the range
    host.run();
    EXPECT_EQ(host.plugin().face.param_plain(DRIVE), PARAMS[DRIVE].max);
}

TEST(Lv2Ports, TheBypassPortIsOnForAnyValueAboveZero) {
    // LV2's toggled rule, not the other formats' halfway mark.
    const std::size_t bypass = BYPASS;
    for (const auto& [port, on] : {std::pair{1.0f, true},
                                   {0.5f, true},
                                   {0.49f, true},
                                   {1e-42f, true},
                                   {0.0f, false},
                                   {-0.0f, false},
                                   {-1.0f, false}}) {
        SCOPED_TRACE(port);
        TestHost host;
        host.activate();
        host.controls[bypass] = port;
        host.run();
        EXPECT_EQ(host.plugin().face.param_plain(bypass), on ? 1.0 : 0.0);
    }
    // Not finite is no value, as for every other writer: the switch stays.
    constexpr float INF = std::numeric_limits<float>::infinity();
    for (const float before : {0.0f, 1.0f}) {
        for (const float port : {INF, -INF, std::nanf("")}) {
            SCOPED_TRACE(::testing::Message() << before << " then " << port);
            TestHost host;
            host.activate();
            host.controls[bypass] = before;
            host.run();
            host.controls[bypass] = port;
            host.run();
            EXPECT_EQ(host.plugin().face.param_plain(bypass), before);
        }
    }
}

TEST(Lv2Faults, ARefusedBlockIsSilentAndLoggedOnceInTheHostsLog) {
    // In place, as hosts run effects: a refused block that left the outputs
    // alone would play the input unclipped.
    const auto loud = [](TestHost& host) {
        for (std::size_t i = 0; i < TestHost::BLOCK; ++i)
            host.in[1][i] = 2.0f * std::sin(0.01f * static_cast<float>(i));
    };
    const auto silent = [](const std::vector<float>& channel) {
        return std::all_of(channel.begin(), channel.end(), [](float x) { return x == 0.0f; });
    };
    TestHost host;
    host.connect(output_port(2, 1), host.in[1].data());
    host.activate();
    host.connect(output_port(2, 0), nullptr);  // nowhere to write channel 0
    for (int block = 0; block < 2; ++block) {
        loud(host);
        host.run();
        EXPECT_TRUE(silent(host.in[1]));
    }
    host.deactivate();
    loud(host);
    host.run();  // after deactivate
    EXPECT_TRUE(silent(host.in[1]));
    ASSERT_EQ(host.log.lines.size(), 1u);
    EXPECT_EQ(host.log.lines[0].type, host.urid(LV2_LOG__Warning));
    EXPECT_EQ(host.log.lines[0].text,
              "Ostrel: process() called with a null output buffer; the block was refused\n");
}

}  // namespace
}  // namespace ostrel::lv2
