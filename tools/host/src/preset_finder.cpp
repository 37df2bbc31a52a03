#include "preset_finder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tarnwick/paths/utf8_path.h"
#include "tarnwick/vst3/preset_file.h"

namespace tarnwick::host {
namespace {

/// The indexer's side: the locations a provider declares.
struct Indexer {
    clap_preset_discovery_indexer_t clap;
    std::vector<clap_preset_discovery_location_t> locations;
    std::vector<std::string> location_texts;  ///< keeps FILE locations alive
};

/// The receiver's side: the presets a provider describes for one location.
struct Receiver {
    clap_preset_discovery_metadata_receiver_t clap;
    std::vector<FoundPreset> presets;
    FoundPreset base;
    std::string error;
};

Receiver& receiver_of(const clap_preset_discovery_metadata_receiver_t* r) {
    return *static_cast<Receiver*>(r->receiver_data);
}

FoundPreset* current(const clap_preset_discovery_metadata_receiver_t* r) {
    Receiver& self = receiver_of(r);
    return self.presets.empty() ? nullptr : &self.presets.back();
}

std::string text_of(const char* s) {
    return s != nullptr ? s : "";
}

const clap_preset_discovery_metadata_receiver_t receiver_table{
    nullptr,
    [](const clap_preset_discovery_metadata_receiver_t* r, std::int32_t, const char* message) {
        receiver_of(r).error = text_of(message);
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const char* name, const char* key) {
        Receiver& self = receiver_of(r);
        FoundPreset preset = self.base;
        preset.name = text_of(name);
        preset.load_key = text_of(key);
        self.presets.push_back(preset);
        return true;
    },
    [](const clap_preset_discovery_metadata_receiver_t* r, const clap_universal_plugin_id_t* id) {
        if (FoundPreset* p = current(r); p != nullptr && id != nullptr)
            p->plugin_ids.push_back(text_of(id->abi) + ":" + text_of(id->id));
    },
    [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
    [](const clap_preset_discovery_metadata_receiver_t*, std::uint32_t) {},
    [](const clap_preset_discovery_metadata_receiver_t*, const char*) {},
    [](const clap_preset_discovery_metadata_receiver_t* r, const char* description) {
        if (FoundPreset* p = current(r)) p->description = text_of(description);
    },
    [](const clap_preset_discovery_metadata_receiver_t*, clap_timestamp_t, clap_timestamp_t) {},
    [](const clap_preset_discovery_metadata_receiver_t* r, const char* feature) {
        if (FoundPreset* p = current(r)) p->features.push_back(text_of(feature));
    },
    [](const clap_preset_discovery_metadata_receiver_t*, const char*, const char*) {},
};

const clap_preset_discovery_factory_t* preset_factory(const PluginLibrary& library) {
    const clap_plugin_entry_t& entry = library.entry();
    for (const char* id :
         {CLAP_PRESET_DISCOVERY_FACTORY_ID, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT}) {
        if (const void* f = entry.get_factory(id))
            return static_cast<const clap_preset_discovery_factory_t*>(f);
    }
    return nullptr;
}

/// Every preset one provider describes.
void crawl(const clap_preset_discovery_factory_t& factory, const char* provider_id,
           std::vector<FoundPreset>& out, std::string& error) {
    Indexer indexer{};
    indexer.clap = {
        CLAP_VERSION_INIT,
        "ostrel-host",
        "Tarnwick",
        nullptr,
        nullptr,
        &indexer,
        [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_filetype_t*) {
            return true;
        },
        [](const clap_preset_discovery_indexer_t* i,
           const clap_preset_discovery_location_t* location) {
            auto& self = *static_cast<Indexer*>(i->indexer_data);
            if (location == nullptr) return false;
            self.location_texts.push_back(text_of(location->location));
            self.locations.push_back(*location);
            return true;
        },
        [](const clap_preset_discovery_indexer_t*, const clap_preset_discovery_soundpack_t*) {
            return true;
        },
        [](const clap_preset_discovery_indexer_t*, const char*) -> const void* { return nullptr; }};
    const clap_preset_discovery_provider_t* provider =
        factory.create(&factory, &indexer.clap, provider_id);
    if (provider == nullptr) {
        error = std::string("the provider ") + provider_id + " could not be created";
        return;
    }
    if (provider->init(provider)) {
        for (std::size_t l = 0; l < indexer.locations.size(); ++l) {
            const clap_preset_discovery_location_t& location = indexer.locations[l];
            Receiver receiver{receiver_table, {}, {}, {}};
            receiver.clap.receiver_data = &receiver;
            receiver.base.location_kind = location.kind;
            receiver.base.has_location = location.location != nullptr;
            receiver.base.location = indexer.location_texts[l];
            if (!provider->get_metadata(provider, location.kind, location.location,
                                        &receiver.clap) ||
                !receiver.error.empty()) {
                error = "reading the presets of " + text_of(location.name) + " failed" +
                        (receiver.error.empty() ? "" : ": " + receiver.error);
            }
            for (FoundPreset& p : receiver.presets) {
                if (!p.features.empty()) p.category = p.features.size() > 1 ? p.features[1] : "";
                out.push_back(std::move(p));
            }
        }
    } else {
        error = std::string("the provider ") + provider_id + " failed to start";
    }
    provider->destroy(provider);
}

}  // namespace

std::vector<FoundPreset> discover_clap_presets(const PluginLibrary& library, std::string& error) {
    std::vector<FoundPreset> presets;
    const clap_preset_discovery_factory_t* factory = preset_factory(library);
    if (factory == nullptr) return presets;
    for (std::uint32_t i = 0; i < factory->count(factory); ++i) {
        const auto* descriptor = factory->get_descriptor(factory, i);
        if (descriptor != nullptr && descriptor->id != nullptr)
            crawl(*factory, descriptor->id, presets, error);
    }
    return presets;
}

std::vector<std::string> vst3_preset_folders(const std::string& vendor, const std::string& name) {
    const std::string tail = "/" + vendor + "/" + name;
    const auto env = [](const char* variable) {
        const char* value = std::getenv(variable);
        return std::string(value != nullptr ? value : "");
    };
    std::vector<std::string> folders;
#ifdef _WIN32
    if (!env("USERPROFILE").empty())
        folders.push_back(env("USERPROFILE") + "/Documents/VST3 Presets" + tail);
    if (!env("APPDATA").empty()) folders.push_back(env("APPDATA") + "/VST3 Presets" + tail);
    if (!env("PROGRAMDATA").empty()) folders.push_back(env("PROGRAMDATA") + "/VST3 Presets" + tail);
#else
    if (!env("HOME").empty()) folders.push_back(env("HOME") + "/.vst3/presets" + tail);
    folders.push_back("/usr/share/vst3/presets" + tail);
    folders.push_back("/usr/local/share/vst3/presets" + tail);
#endif
    return folders;
}

std::vector<FoundPreset> find_vst3_presets(const std::vector<std::string>& folders) {
    std::vector<FoundPreset> presets;
    for (const std::string& folder : folders) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(tarnwick::paths::from_utf8(folder), ec)) {
            if (entry.path().extension() == ".vstpreset") files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& path : files) {
            std::ifstream in(path, std::ios::binary);
            const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
            const auto file = tarnwick::vst3::read_preset_file(bytes);
            if (!file) continue;
            FoundPreset preset;
            preset.name = tarnwick::paths::to_utf8(path.stem());
            preset.location = tarnwick::paths::to_utf8(path);
            preset.has_location = true;
            preset.location_kind = CLAP_PRESET_DISCOVERY_LOCATION_FILE;
            const auto attribute = [&](const char* id) {
                const std::string key = std::string("id=\"") + id + "\" value=\"";
                const auto at = file->meta_info.find(key);
                if (at == std::string::npos) return std::string();
                const auto start = at + key.size();
                return file->meta_info.substr(start, file->meta_info.find('"', start) - start);
            };
            preset.category = attribute("MusicalCategory");
            preset.description = attribute("MediaComment");
            presets.push_back(preset);
        }
    }
    return presets;
}

}  // namespace tarnwick::host
