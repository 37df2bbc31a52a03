// The host-facing surface of the built plug-in: entry, factory, descriptor,
// extensions, ports, parameters, latency and tail.

#include <clap/ext/note-ports.h>

#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "tarnwick/clap/host_surfaces_1_2.h"

namespace ostrel::e2e {
namespace {

TEST(PluginSurface, EntryFactoryAndDescriptor) {
    const auto& lib = library();
    EXPECT_EQ(lib.entry().clap_version.major, 1u);
    EXPECT_EQ(lib.entry().clap_version.minor, 2u);
    EXPECT_EQ(lib.entry().clap_version.revision, 2u);
    EXPECT_NE(lib.entry().get_factory("clap.preset-discovery-factory/2"), nullptr);
    EXPECT_NE(lib.entry().get_factory("clap.preset-discovery-factory/draft-2"), nullptr);
    EXPECT_EQ(lib.entry().get_factory("clap.preset-discovery-factory/3"), nullptr);
    EXPECT_EQ(lib.entry().get_factory("clap.plugin-invalidation-factory/1"), nullptr);
    const clap_plugin_factory_t* f = lib.factory();
    ASSERT_EQ(f->get_plugin_count(f), 1u);
    EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, 0);
    ASSERT_NE(d, nullptr);
    const std::string id = d->id;
    EXPECT_TRUE(id.ends_with("tarnwick.ostrel")) << id;
    EXPECT_STREQ(d->name, "Ostrel");
    EXPECT_STREQ(d->vendor, "Tarnwick");
    ASSERT_NE(d->url, nullptr);
    EXPECT_STREQ(d->url, "");
    EXPECT_EQ(d->manual_url, nullptr);
    EXPECT_EQ(d->support_url, nullptr);
    EXPECT_STREQ(d->version, "0.1.0");
    EXPECT_STREQ(d->description, "Clips the top as hard as you like while the sub passes clean");
    const char* features[] = {"audio-effect", "distortion", "limiter",
                              "mastering",    "stereo",     "mono"};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(d->features[i], features[i]);
    EXPECT_EQ(d->features[6], nullptr);

    // Only the exact id creates an instance.
    std::string upper = id;
    upper[upper.size() - 1] = 'L';
    for (const std::string& wrong : {upper, id + "x", id.substr(0, id.size() - 1)}) {
        std::string error;
        EXPECT_FALSE(tarnwick::host::HostedPlugin::create(lib, wrong, error)) << wrong;
    }
}

TEST(PluginSurface, ExtensionTable) {
    auto p = make_plugin();
    for (const char* id :
         {CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_PARAMS, CLAP_EXT_STATE,
          CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, CLAP_EXT_REMOTE_CONTROLS,
          "clap.preset-load/2", "clap.preset-load.draft/2", "clap.gain-adjustment-metering/0",
          "clap.context-menu/1", "clap.context-menu.draft/0"}) {
        EXPECT_NE(p->plugin()->get_extension(p->plugin(), id), nullptr) << id;
    }
    for (const char* id : {CLAP_EXT_NOTE_PORTS, "clap.voice-info", "clap.audio-ports ",
                           "clap.Params", "clap.remote-controls"}) {
        EXPECT_EQ(p->plugin()->get_extension(p->plugin(), id), nullptr) << id;
    }
    EXPECT_EQ(p->plugin()->get_extension(p->plugin(), nullptr), nullptr);
    const auto* remote = p->extension<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    EXPECT_EQ(remote->count(p->plugin()), 0u);
    const auto* render = p->extension<clap_plugin_render_t>(CLAP_EXT_RENDER);
    EXPECT_FALSE(render->has_hard_realtime_requirement(p->plugin()));
    EXPECT_TRUE(render->set(p->plugin(), CLAP_RENDER_OFFLINE));
}

TEST(PluginSurface, ItsItemInTheHostsMenuResetsAParameterAsTheUsersEdit) {
    auto p = make_plugin();
    const auto* menu = p->extension<clap_plugin_context_menu_t>(CLAP_EXT_CONTEXT_MENU);
    ASSERT_NE(menu, nullptr);
    const clap_id drive = *p->find_param("Drive");
    set_param(*p, "Drive", 0.75);
    p->output_events.clear();

    struct Collected {
        std::vector<std::string> labels;
        clap_id action = CLAP_INVALID_ID;
    } collected;
    const clap_context_menu_builder_t builder{
        &collected,
        [](const clap_context_menu_builder_t* b, clap_context_menu_item_kind_t kind,
           const void* data) {
            if (kind != CLAP_CONTEXT_MENU_ITEM_ENTRY) return false;
            auto& c = *static_cast<Collected*>(b->ctx);
            const auto* entry = static_cast<const clap_context_menu_entry_t*>(data);
            c.labels.push_back(entry->label);
            c.action = entry->action_id;
            return true;
        },
        [](const clap_context_menu_builder_t*, clap_context_menu_item_kind_t kind) {
            return kind == CLAP_CONTEXT_MENU_ITEM_ENTRY;
        },
    };
    const clap_context_menu_target_t on_drive{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, drive};
    const clap_context_menu_target_t global{CLAP_CONTEXT_MENU_TARGET_KIND_GLOBAL, 0};
    const clap_context_menu_target_t unknown{CLAP_CONTEXT_MENU_TARGET_KIND_PARAM, 12345};
    ASSERT_TRUE(menu->populate(p->plugin(), &on_drive, &builder));
    ASSERT_EQ(collected.labels, std::vector<std::string>{"Reset to default"});
    collected.labels.clear();
    EXPECT_TRUE(menu->populate(p->plugin(), &global, &builder));  // nothing of its own
    EXPECT_TRUE(collected.labels.empty());
    EXPECT_FALSE(menu->populate(p->plugin(), &unknown, &builder));

    EXPECT_FALSE(menu->perform(p->plugin(), &global, collected.action));
    EXPECT_FALSE(menu->perform(p->plugin(), &on_drive, collected.action + 1));
    ASSERT_TRUE(menu->perform(p->plugin(), &on_drive, collected.action));
    p->flush();
    // One gesture to the default, as the user's own edit.
    const auto* params = p->extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    clap_param_info_t info{};
    for (std::uint32_t i = 0; i < params->count(p->plugin()); ++i) {
        if (params->get_info(p->plugin(), i, &info) && info.id == drive) break;
    }
    ASSERT_EQ(p->output_events.size(), 3u);
    EXPECT_EQ(p->output_events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(p->output_events[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(p->output_events[1].value, info.default_value);
    EXPECT_EQ(p->output_events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : p->output_events)
        EXPECT_EQ(e.id, drive);
    double value = -1.0;
    ASSERT_TRUE(params->get_value(p->plugin(), drive, &value));
    EXPECT_EQ(value, info.default_value);
}

TEST(PluginSurface, ConfigurationsAndPorts) {
    auto p = make_plugin();
    const auto* configs =
        p->extension<clap_plugin_audio_ports_config_t>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* ports = p->extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_EQ(configs->count(p->plugin()), 2u);
    struct Want {
        const char* name;
        std::uint32_t channels;
        const char* type;
    };
    const Want wants[] = {{"Stereo", 2, "stereo"}, {"Mono", 1, "mono"}};
    for (std::uint32_t i = 0; i < 2; ++i) {
        clap_audio_ports_config_t c{};
        ASSERT_TRUE(configs->get(p->plugin(), i, &c));
        EXPECT_EQ(c.id, i);
        EXPECT_STREQ(c.name, wants[i].name);
        EXPECT_EQ(c.input_port_count, 1u);
        EXPECT_EQ(c.output_port_count, 1u);
        EXPECT_TRUE(c.has_main_input && c.has_main_output);
        EXPECT_EQ(c.main_input_channel_count, wants[i].channels);
        EXPECT_STREQ(c.main_output_port_type, wants[i].type);
    }
    clap_audio_ports_config_t c{};
    EXPECT_FALSE(configs->get(p->plugin(), 2, &c));
    EXPECT_FALSE(configs->select(p->plugin(), 2));

    for (std::uint32_t config : {0u, 1u}) {
        ASSERT_TRUE(configs->select(p->plugin(), config));
        for (bool input : {true, false}) {
            ASSERT_EQ(ports->count(p->plugin(), input), 1u);
            clap_audio_port_info_t info{};
            ASSERT_TRUE(ports->get(p->plugin(), 0, input, &info));
            EXPECT_EQ(info.id, input ? 0u : 1u);
            EXPECT_STREQ(info.name, input ? "Input" : "Output");
            EXPECT_EQ(info.flags, static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
            EXPECT_EQ(info.channel_count, wants[config].channels);
            EXPECT_STREQ(info.port_type, wants[config].type);
            EXPECT_EQ(info.in_place_pair, input ? 1u : 0u);
            EXPECT_FALSE(ports->get(p->plugin(), 1, input, &info));
        }
    }
}

std::string text_of(const tarnwick::host::HostedPlugin& p, clap_id id, double value) {
    char buffer[64] = "";
    EXPECT_TRUE(params_of(p).value_to_text(p.plugin(), id, value, buffer, sizeof buffer));
    return buffer;
}

TEST(PluginSurface, ParameterListAndTexts) {
    auto p = make_plugin();
    const auto& params = params_of(*p);
    const char* names[] = {"Drive", "Ceiling", "Split", "Hold", "Soft", "Bypass"};
    ASSERT_EQ(params.count(p->plugin()), std::size(names));
    const char* ids[] = {"drive", "ceiling", "split", "hold", "soft", "bypass"};
    const char* defaults[] = {"0 dB", "-0.3 dB", "120 Hz", "60 ms", "0 %", "Off"};
    const char* at[3][6] = {
        {"0 dB", "-12 dB", "40 Hz", "10 ms", "0 %", "Off"},
        {"12 dB", "-6 dB", "105 Hz", "82.5 ms", "50 %", "Off"},
        {"24 dB", "0 dB", "300 Hz", "300 ms", "100 %", "On"},
    };
    for (std::uint32_t i = 0; i < 6; ++i) {
        clap_param_info_t info{};
        ASSERT_TRUE(params.get_info(p->plugin(), i, &info));
        std::uint32_t hash = 0;
        for (const char* c = ids[i]; *c != '\0'; ++c)
            hash = hash * 31u + static_cast<unsigned char>(*c);
        EXPECT_EQ(info.id, hash & 0x7fffffffu) << ids[i];
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_STREQ(info.module, "");
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_EQ(info.min_value, 0.0);
        EXPECT_EQ(info.max_value, 1.0);
        std::uint32_t flags = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
        if (i == 5) flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;
        EXPECT_EQ(info.flags, flags) << names[i];
        EXPECT_EQ(text_of(*p, info.id, info.default_value), defaults[i]);
        double value = -1.0;
        ASSERT_TRUE(params.get_value(p->plugin(), info.id, &value));
        EXPECT_EQ(value, info.default_value) << names[i];  // bit for bit
        const double points[] = {0.0, 0.5, 1.0};
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_EQ(text_of(*p, info.id, points[k]), at[k][i]);
    }
    EXPECT_EQ(text_of(*p, *p->find_param("Bypass"), 0.6), "On");
    EXPECT_FALSE(params.get_info(p->plugin(), 6, nullptr));
}

TEST(PluginSurface, TextEntry) {
    auto p = make_plugin();
    const auto& params = params_of(*p);
    const clap_id drive = *p->find_param("Drive");
    const clap_id ceiling = *p->find_param("Ceiling");
    const clap_id bypass = *p->find_param("Bypass");
    struct Case {
        clap_id id;
        const char* text;
        bool accepted;
        const char* reads;  // the accepted value's display text
    };
    const Case cases[] = {
        {drive, "3 dB", true, "3 dB"},
        {drive, "3dB", false, nullptr},
        {ceiling, "  -6 dB  ", true, "-6 dB"},
        {drive, "40", true, "24 dB"},
        {drive, "abc", false, nullptr},
        {drive, "nan", false, nullptr},
        {bypass, "TRUE", true, "On"},
        {bypass, "On", true, "On"},
        {bypass, "1", true, "Off"},
        {bypass, "yes", true, "Off"},
    };
    for (const Case& c : cases) {
        double value = -1.0;
        const bool ok = params.text_to_value(p->plugin(), c.id, c.text, &value);
        EXPECT_EQ(ok, c.accepted) << c.text;
        if (ok) {
            EXPECT_EQ(text_of(*p, c.id, value), c.reads) << c.text;
        }
    }
}

TEST(PluginSurface, LatencyAndTail) {
    for (double rate : {8000.0, 44100.0, 48000.0, 96000.0, 384000.0}) {
        auto p = make_plugin();
        EXPECT_EQ(p->latency(), 0u);
        ASSERT_TRUE(p->activate(rate, 1, 4096)) << rate;
        EXPECT_EQ(p->latency(), 37u) << rate;
        EXPECT_EQ(p->latency_changed, 1);
    }
    auto p = make_plugin();
    EXPECT_FALSE(p->activate(7999.0, 1, 4096));
    EXPECT_EQ(p->latency(), 0u);
    ASSERT_TRUE(select_config(*p, 1));
    ASSERT_TRUE(p->activate(48000.0, 1, 4096));
    EXPECT_EQ(p->latency(), 37u);

    const auto* tail = p->extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    ASSERT_TRUE(p->start_processing());
    EXPECT_EQ(tail->get(p->plugin()), 0u);
    Channels in(1, std::vector<float>(64, 0.0f)), out = in;
    EXPECT_EQ(p->process(in, out, 64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(tail->get(p->plugin()), 4294967295u);
    EXPECT_TRUE(p->violations.empty());
}

}  // namespace
}  // namespace ostrel::e2e
