#include "clap_presets.h"

#include <cstring>
#include <new>

#include "clap_instance.h"
#include "descriptor.h"

namespace ostrel {
namespace {

const clap_preset_discovery_provider_descriptor_t provider_descriptor{
    PLUGIN_CLAP_VERSION, identity::CLAP_PRESET_PROVIDER_ID, identity::CLAP_PRESET_PROVIDER_NAME,
    identity::VENDOR};

/// One provider per indexer that asks; it keeps the indexer to declare to.
struct Provider {
    clap_preset_discovery_provider_t clap;
    const clap_preset_discovery_indexer_t* indexer;
};

const Provider& provider_of(const clap_preset_discovery_provider_t* p) {
    return *static_cast<const Provider*>(p->provider_data);
}

bool declare_location(const clap_preset_discovery_provider_t* p) {
    const clap_preset_discovery_indexer_t* indexer = provider_of(p).indexer;
    if (indexer == nullptr || indexer->declare_location == nullptr) return false;
    const clap_preset_discovery_location_t location{CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT,
                                                    identity::CLAP_PRESET_PROVIDER_NAME,
                                                    CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr};
    return indexer->declare_location(indexer, &location);
}

bool describe_presets(const clap_preset_discovery_metadata_receiver_t* r) {
    const clap_universal_plugin_id_t plugin{"clap", PLUGIN_ID};
    for (std::size_t i = 0; i < PluginFace::preset_count(); ++i) {
        const FactoryPreset& preset = PluginFace::preset(i);
        if (!r->begin_preset(r, preset.name, preset.key)) return true;  // the host has enough
        r->add_plugin_id(r, &plugin);
        r->set_flags(r, CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT);
        r->add_creator(r, identity::VENDOR);
        r->set_description(r, preset.description);
        r->add_feature(r, "audio-effect");
        for (const char* feature : preset.features) {
            if (feature != nullptr) r->add_feature(r, feature);
        }
    }
    return true;
}

bool get_metadata(const clap_preset_discovery_provider_t*, std::uint32_t kind, const char* location,
                  const clap_preset_discovery_metadata_receiver_t* r) {
    // Only the location this provider declared: inside the plug-in.
    if (r == nullptr || kind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location != nullptr)
        return false;
    return describe_presets(r);
}

const clap_preset_discovery_provider_t* create_provider(
    const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
    const char* provider_id) {
    if (provider_id == nullptr || std::strcmp(provider_id, provider_descriptor.id) != 0)
        return nullptr;
    auto* provider = new (std::nothrow) Provider{};
    if (provider == nullptr) return nullptr;
    provider->indexer = indexer;
    provider->clap.desc = &provider_descriptor;
    provider->clap.provider_data = provider;
    provider->clap.init = declare_location;
    provider->clap.destroy = [](const clap_preset_discovery_provider_t* p) {
        delete &provider_of(p);
    };
    provider->clap.get_metadata = get_metadata;
    provider->clap.get_extension = [](const clap_preset_discovery_provider_t*,
                                      const char*) -> const void* { return nullptr; };
    return &provider->clap;
}

}  // namespace

const clap_preset_discovery_factory_t preset_discovery_factory{
    [](const clap_preset_discovery_factory_t*) -> std::uint32_t { return 1; },
    [](const clap_preset_discovery_factory_t*,
       std::uint32_t index) -> const clap_preset_discovery_provider_descriptor_t* {
        return index == 0 ? &provider_descriptor : nullptr;
    },
    create_provider,
};

const clap_plugin_preset_load_t preset_load_extension{
    [](const clap_plugin_t* p, std::uint32_t kind, const char* location, const char* key) {
        return ClapInstance::from(p).load_preset(kind, location, key);
    },
};

bool ClapInstance::load_preset(std::uint32_t kind, const char* location, const char* key) {
    const auto index =
        kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN && location == nullptr && key != nullptr
            ? PluginFace::preset_index(key)
            : std::nullopt;
    const LoadOutcome loaded = index ? face_.load_preset(*index) : LoadOutcome{};
    if (!loaded.applied) {
        if (host_preset_load_ != nullptr && host_preset_load_->on_error != nullptr) {
            host_preset_load_->on_error(host_, kind, location, key, 0,
                                        "Ostrel has no such factory preset");
        }
        return false;
    }
    if (host_params_ != nullptr && host_params_->rescan != nullptr)
        host_params_->rescan(host_, CLAP_PARAM_RESCAN_VALUES);
    if (host_preset_load_ != nullptr && host_preset_load_->loaded != nullptr)
        host_preset_load_->loaded(host_, kind, location, key);
    return loaded.engine_ready;
}

}  // namespace ostrel
