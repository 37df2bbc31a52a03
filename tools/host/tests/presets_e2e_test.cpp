// The factory presets as hosts meet them: CLAP preset discovery and
// preset-load, the CLAP state of a preset's document, and the VST3 preset
// files the build writes. Every path sets the table's values and sounds the
// same to the bit.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>

#include "e2e_support.h"
#include "e2e_vst3_support.h"
#include "ostrel/presets/factory_presets.h"
#include "preset_finder.h"
#include "tarnwick/vst3/preset_file.h"

namespace ostrel::e2e {
namespace {

using tarnwick::host::FoundPreset;

/// The VST3 preset file the build wrote for `preset`.
std::string preset_file(const FactoryPreset& preset) {
    return std::string(OSTREL_VST3_PRESET_FILES) + "/" + preset.name + ".vstpreset";
}

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// The saved-state bytes inside a VST3 preset file.
std::vector<std::uint8_t> component_state(const std::string& path) {
    const auto file = tarnwick::vst3::read_preset_file(file_bytes(path));
    EXPECT_TRUE(file) << path;
    return file ? file->state : std::vector<std::uint8_t>{};
}

/// The document after a saved state's 8-byte length prefix.
nlohmann::json document_of(const std::vector<std::uint8_t>& state) {
    if (state.size() < 8) return {};
    return nlohmann::json::parse(state.begin() + 8, state.end(), nullptr, false);
}

/// A sub, a bright top and a drum-like burst: every preset has work on it.
Channels material(std::size_t frames) {
    Channels out(2, std::vector<float>(frames));
    for (std::size_t c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < frames; ++n) {
            const double t = static_cast<double>(n) / 48000.0;
            const double burst =
                (n % 12000) < 600 ? 0.9 * std::sin(2 * std::numbers::pi * 180 * t) : 0.0;
            out[c][n] = static_cast<float>(
                0.7 * std::sin(2 * std::numbers::pi * 45.0 * t) +
                0.5 * std::sin(2 * std::numbers::pi * (2900.0 + static_cast<double>(c)) * t) +
                burst);
        }
    }
    return out;
}

/// Renders whole blocks of `block` frames.
Channels render_vst3(tarnwick::host::HostedVst3& p, const Channels& input, std::uint32_t block) {
    const std::size_t frames = input[0].size();
    Channels out(input.size(), std::vector<float>(frames));
    Channels bin(input.size(), std::vector<float>(block)), bout = bin;
    for (std::size_t at = 0; at + block <= frames; at += block) {
        for (std::size_t c = 0; c < input.size(); ++c)
            std::memcpy(bin[c].data(), input[c].data() + at, block * sizeof(float));
        EXPECT_EQ(p.process(bin, bout, block), V3_OK);
        for (std::size_t c = 0; c < input.size(); ++c)
            std::memcpy(out[c].data() + at, bout[c].data(), block * sizeof(float));
    }
    return out;
}

TEST(FactoryPresets, ClapDiscoveryListsEveryPresetAsBuiltInContent) {
    std::string error;
    const std::vector<FoundPreset> found = tarnwick::host::discover_clap_presets(library(), error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(found.size(), FACTORY_PRESETS.size());
    const std::string plugin_id =
        library().factory()->get_plugin_descriptor(library().factory(), 0)->id;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const FactoryPreset& preset = FACTORY_PRESETS[i];
        EXPECT_EQ(found[i].name, preset.name);
        EXPECT_EQ(found[i].description, preset.description);
        EXPECT_EQ(found[i].load_key, preset.key);
        EXPECT_EQ(found[i].location_kind, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN);
        EXPECT_FALSE(found[i].has_location);
        EXPECT_EQ(found[i].plugin_ids, std::vector<std::string>{"clap:" + plugin_id});
        EXPECT_FALSE(found[i].features.empty());
    }
}

TEST(FactoryPresets, Vst3FilesHoldTheDocumentForThePluginsClass) {
    for (const FactoryPreset& preset : FACTORY_PRESETS) {
        const auto file = tarnwick::vst3::read_preset_file(file_bytes(preset_file(preset)));
        ASSERT_TRUE(file) << preset.name;
        const nlohmann::json doc = document_of(file->state);
        ASSERT_TRUE(doc.is_object()) << preset.name;
        // No editor size: choosing a preset leaves the editor as it is.
        EXPECT_EQ(doc["fields"], nlohmann::json::object()) << preset.name;
        for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
            const auto& value = doc["params"][PARAMS[i].id];
            if (i == BYPASS)
                EXPECT_EQ(value["bool"], false) << preset.name;
            else
                EXPECT_EQ(value["f32"].get<float>(), preset.values()[i])
                    << preset.name << " " << PARAMS[i].id;
        }
        EXPECT_NE(file->meta_info.find(std::string("value=\"") + preset.name + "\""),
                  std::string::npos);
    }
    // Hosts find them by folder, in table order of their names.
    const auto listed = tarnwick::host::find_vst3_presets({OSTREL_VST3_PRESET_FILES});
    EXPECT_EQ(listed.size(), FACTORY_PRESETS.size());
    // The plug-in takes a file of its own class and nothing else.
    auto vst3 = make_vst3();
    std::string error;
    EXPECT_TRUE(vst3->load_preset_file(preset_file(FACTORY_PRESETS[0]), error)) << error;
    auto bytes = file_bytes(preset_file(FACTORY_PRESETS[0]));
    bytes[8] = bytes[8] == 'A' ? 'B' : 'A';  // another class id
    const std::string other = std::string(OSTREL_ARTEFACT_DIR) + "/other-class.vstpreset";
    std::ofstream(other, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_FALSE(vst3->load_preset_file(other, error));
    EXPECT_NE(error.find("another plug-in"), std::string::npos) << error;
}

TEST(FactoryPresets, EveryPathSetsTheSameValuesAndSound) {
    const Channels in = material(512 * 90);
    for (const FactoryPreset& preset : FACTORY_PRESETS) {
        SCOPED_TRACE(preset.name);
        // CLAP preset-load, by the key discovery gave.
        auto by_key = make_plugin();
        ASSERT_TRUE(
            by_key->load_preset(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, preset.key));
        EXPECT_EQ(by_key->presets_loaded, 1);
        // A host without the extension: the document as a saved state.
        auto by_state = make_plugin();
        ASSERT_TRUE(by_state->load_state(component_state(preset_file(preset))));
        // VST3: the preset file.
        auto vst3 = make_vst3();
        std::string error;
        ASSERT_TRUE(vst3->load_preset_file(preset_file(preset), error)) << error;

        const auto saved = by_key->save_state();
        ASSERT_TRUE(saved);
        EXPECT_EQ(by_state->save_state(), saved);
        EXPECT_EQ(vst3->save_state(), saved);
        EXPECT_EQ(document_of(*saved)["params"],
                  document_of(component_state(preset_file(preset)))["params"]);

        for (auto* p : {by_key.get(), by_state.get()}) {
            ASSERT_TRUE(p->activate(48000, 1, 512));
            ASSERT_TRUE(p->start_processing());
        }
        ASSERT_TRUE(vst3->activate(48000, 512));
        const Channels out = render(*by_key, in, 512);
        EXPECT_TRUE(same_bits(out, render(*by_state, in, 512)));
        EXPECT_TRUE(same_bits(out, render_vst3(*vst3, in, 512)));
        EXPECT_FALSE(same_bits(out, in));
    }
}

TEST(FactoryPresets, UnknownPresetsAreRefusedWithAReason) {
    auto p = make_plugin();
    const auto before = p->save_state();
    struct Case {
        std::uint32_t kind;
        const char* location;
        const char* key;
    };
    for (const Case& c : {Case{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "no-such-preset"},
                          Case{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, nullptr},
                          Case{CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/tmp/Bass Bus", "bass-bus"},
                          Case{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "Bass Bus"}}) {
        p->log.clear();
        EXPECT_FALSE(p->load_preset(c.kind, c.location, c.key)) << (c.key ? c.key : "null");
        EXPECT_FALSE(p->log.empty()) << "the host was not told why";
    }
    EXPECT_EQ(p->presets_loaded, 0);
    EXPECT_EQ(p->save_state(), before);
}

}  // namespace
}  // namespace ostrel::e2e
