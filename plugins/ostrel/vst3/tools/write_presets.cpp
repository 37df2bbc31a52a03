// Writes Ostrel's factory presets as VST3 preset files (one .vstpreset per
// preset, named after it) into a folder: the build runs it, the packages
// install what it wrote.
//   ostrel_vst3_presets FOLDER

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "ostrel/instance/plugin_face.h"
#include "tarnwick/paths/utf8_path.h"
#include "tarnwick/vst3/preset_file.h"
#include "vst3_ids.h"

namespace {

using tarnwick::vst3::xml_escaped;

std::string attribute(const char* id, std::string_view value, bool write_protected) {
    return std::string("\t<Attr id=\"") + id + "\" value=\"" + xml_escaped(value) +
           "\" type=\"string\"" + (write_protected ? " flags=\"writeProtected\"" : "") + "/>\n";
}

/// The meta information hosts show in their preset browsers.
std::string meta_info(const ostrel::FactoryPreset& preset) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<MetaInfo>\n" +
           attribute("MediaType", "VstPreset", true) +
           attribute("PlugInName", ostrel::vst3::CLASS_NAME, true) +
           attribute("PlugInCategory", ostrel::vst3::SUBCATEGORIES, true) +
           attribute("Name", preset.name, false) +
           attribute("MusicalCategory", preset.category, false) +
           attribute("MediaComment", preset.description, false) + "</MetaInfo>\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ostrel_vst3_presets FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = tarnwick::paths::from_utf8(argv[1]);
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < ostrel::PluginFace::preset_count(); ++i) {
        const ostrel::FactoryPreset& preset = ostrel::PluginFace::preset(i);
        tarnwick::vst3::PresetFile file;
        std::uint8_t id[16];
        std::memcpy(id, ostrel::vst3::CLASS_ID, sizeof id);
        file.class_id = tarnwick::vst3::class_id_text(id);
        const std::string state = ostrel::PluginFace::preset_state(i);
        file.state.assign(state.begin(), state.end());
        file.meta_info = meta_info(preset);
        const std::vector<std::uint8_t> bytes = tarnwick::vst3::write_preset_file(file);
        const std::filesystem::path path =
            folder / tarnwick::paths::from_utf8(std::string(preset.name) + ".vstpreset");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "ostrel_vst3_presets: cannot write %s\n",
                         tarnwick::paths::to_utf8(path).c_str());
            return 1;
        }
    }
    return 0;
}
