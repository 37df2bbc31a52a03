// Writes the LV2 bundle's Turtle from the parameter and preset tables:
// manifest.ttl, ostrel.ttl (the stereo and mono plug-ins and the UI) and
// presets.ttl. Nothing in them is kept by hand.
//   ostrel_lv2_ttl BUNDLE_DIR

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

#include "inline_display.h"
#include "lv2_ids.h"
#include "ostrel/core/param_values.h"
#include "ostrel/instance/plugin_face.h"

namespace {

using ostrel::PluginFace;
namespace lv2 = ostrel::lv2;

// Builds three Turtle texts in memory from compile-time tables and writes them one after the
// other, stopping at the first that fails. The builders `manifest`, `description` and `presets`
// start from this shared prefix block, since each text is parsed on its own. Strings pass through
// `literal` and numbers through `decimal`, so table text can't break the syntax. The texts refer
// to each other by URI and by port symbol, so both sides take these from the same source. The port
// list is assembled by several functions whose separators fit together only in the order `plugin`
// calls them.
const char* const PREFIXES =
    "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
    "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
    "@prefix foaf:  <http://xmlns.com/foaf/0.1/> .\n"
    "@prefix ia:    <http://lv2plug.in/ns/ext/instance-access#> .\n"
    "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
    "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

/// A Turtle string literal ("..."): the quote, the backslash and the line
/// ends escaped as Turtle writes them, any other control character as \u00XX.
std::string literal(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    out += "\\u00";
                    out += HEX[(static_cast<unsigned char>(c) >> 4) & 0xF];
                    out += HEX[static_cast<unsigned char>(c) & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + '"';
}

/// A number as a Turtle decimal: the shortest fixed-point text that reads
/// back as the same 32-bit float (never an exponent), with a decimal point,
/// whatever the locale.
std::string decimal(double value) {
    char text[32];
    // Narrowing to float first gives the short text: a float 0.1 held in a double would otherwise
    // print as 0.10000000149011612 instead of 0.1.
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<float>(value),
                                            std::chars_format::fixed);
    // `to_chars` writes no terminating zero, so the string is built from the range up to `end`.
    std::string out(text, error == std::errc{} ? end : text);
    // Without a point Turtle would read the number as an integer: -12 is written as -12.0, while
    // 0.5 stays as it is.
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

/// The LV2 unit of each unit the parameter table writes.
constexpr std::pair<std::string_view, std::string_view> LV2_UNITS[] = {
    {"dB", "units:db"}, {"Hz", "units:hz"}, {"ms", "units:ms"}, {"%", "units:pc"}};

/// A parameter's LV2 unit; empty for a parameter without a unit (a switch).
constexpr std::string_view unit_of(const ostrel::ParamInfo& info) {
    // A linear search by exact text, so "db" would not match "dB". It is constexpr so that the
    // static_assert below can run it over the whole table.
    const std::string_view unit = ostrel::host_unit(info);
    for (const auto& [text, lv2_unit] : LV2_UNITS) {
        if (text == unit) return lv2_unit;
    }
    // An unlisted unit ends here just like a missing one; `every_unit_known` tells the two apart
    // by also looking at `host_unit`.
    return {};
}

/// A new unit in the parameter table needs its LV2 unit above.
constexpr bool every_unit_known() {
    for (const ostrel::ParamInfo& info : ostrel::PARAMS) {
        // A parameter in "st", say, has a unit text but finds no entry in the table, so the check
        // fails; a switch has neither and passes.
        if (!ostrel::host_unit(info).empty() && unit_of(info).empty()) return false;
    }
    return true;
}
static_assert(every_unit_known(), "a parameter's unit has no LV2 unit: add it to LV2_UNITS");

// Wraps the text without escaping it, so it must already be valid inside angle brackets.
std::string uri(std::string_view u) {
    return "<" + std::string(u) + ">";
}

// Both the manifest and the presets file name a preset through this function. If the two URIs
// differed, the manifest entry would point to a file that says nothing about that preset. The key
// goes in unescaped, so it may hold only characters a URI allows.
std::string preset_uri(const ostrel::FactoryPreset& preset) {
    return uri(std::string(lv2::PRESET_PREFIX) + preset.key);
}

// The short index a host reads first: each entry gives just a type and where to read on, with
// `rdfs:seeAlso` naming a file relative to the bundle.
std::string manifest() {
    std::ostringstream out;
    out << PREFIXES;
    // Both plug-ins name the same binary, so the host tells them apart by URI.
    for (const char* plugin : {lv2::STEREO_URI, lv2::MONO_URI}) {
        out << uri(plugin) << "\n    a lv2:Plugin ;\n    lv2:binary <" << lv2::DSP_BINARY
            << "> ;\n    rdfs:seeAlso <ostrel.ttl> .\n\n";
    }
    out << uri(lv2::UI_URI) << "\n    a ui:X11UI ;\n    ui:binary <" << lv2::UI_BINARY
        << "> ;\n    rdfs:seeAlso <ostrel.ttl> .\n";
    for (std::size_t i = 0; i < PluginFace::preset_count(); ++i) {
        out << "\n"
            << preset_uri(PluginFace::preset(i)) << "\n    a pset:Preset ;\n    lv2:appliesTo "
            << uri(lv2::STEREO_URI) << " , " << uri(lv2::MONO_URI)
            << " ;\n    rdfs:seeAlso <presets.ttl> .\n";
    }
    return out.str();
}

// Writes one parameter as an input port. `index` is used for both `PluginFace::param` and
// `PARAMS`, so the two must keep the same order or a port would get another parameter's unit. The
// block ends with a comma because the latency port always follows.
void control_port(std::ostream& out, std::size_t index, std::uint32_t channels) {
    const ostrel::ParamDescription& p = PluginFace::param(index);
    out << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n        lv2:index "
        << lv2::param_port(index, channels) << " ;\n        lv2:symbol " << literal(p.key)
        << " ;\n        lv2:name " << literal(p.name) << " ;\n        lv2:default "
        << decimal(p.default_plain) << " ;\n        lv2:minimum " << decimal(p.min_plain)
        << " ;\n        lv2:maximum " << decimal(p.max_plain);
    // Each optional property opens with the semicolon that ends the one before it, so leaving it
    // out keeps the block well formed.
    if (p.stepped) out << " ;\n        lv2:portProperty lv2:toggled , lv2:integer";
    const std::string_view unit = unit_of(ostrel::PARAMS[index]);
    if (!unit.empty()) out << " ;\n        units:unit " << unit;
    out << "\n    ] ,\n";
}

// Writes no separator on either side; the caller puts the commas between audio ports.
void audio_port(std::ostream& out, std::uint32_t index, bool input, std::string_view symbol,
                std::string_view name) {
    out << "    [\n        a lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort")
        << " ;\n        lv2:index " << index << " ;\n        lv2:symbol " << literal(symbol)
        << " ;\n        lv2:name " << literal(name) << "\n    ]";
}

/// A meter reading the plug-in writes after each block (dB).
void reading_port(std::ostream& out, std::size_t reading, std::uint32_t channels) {
    const lv2::ReadingPort& r = lv2::READING_PORTS[reading];
    // Opens with the comma that the last audio port left out, so the list is still valid if there
    // are no readings.
    out << " ,\n    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index "
        << lv2::reading_port(reading, channels) << " ;\n        lv2:symbol " << literal(r.symbol)
        << " ;\n        lv2:name " << literal(r.name) << " ;\n        lv2:minimum "
        << decimal(r.minimum) << " ;\n        lv2:maximum " << decimal(r.maximum)
        << " ;\n        units:unit units:db\n    ]";
}

// Writes one plug-in as a single Turtle statement that stays open until the final full stop. The
// port indices come from the `lv2` helpers and not from the order of writing, so they have to
// agree with the `channels` passed here.
void plugin(std::ostream& out, const char* plugin_uri, std::uint32_t channels, const char* name) {
    const std::string_view version = ostrel::identity::VERSION;  // "major.minor.micro"
    // For "1.4.2" the points are at 1 and 3, so the minor version is the one character from 2,
    // "4", and the micro version is the rest from 4, "2". The major number isn't written.
    const std::size_t first = version.find('.');
    const std::size_t second = version.find('.', first + 1);
    out << uri(plugin_uri) << "\n    a lv2:Plugin , lv2:LimiterPlugin ;\n    doap:name "
        << literal(name) << " ;\n    rdfs:comment " << literal(ostrel::identity::DESCRIPTION)
        << " ;\n    doap:license <http://opensource.org/licenses/MIT> ;\n"
        << "    lv2:project " << uri(ostrel::identity::lv2::PROJECT_URI) << " ;\n"
        << "    lv2:minorVersion " << version.substr(first + 1, second - first - 1)
        << " ;\n    lv2:microVersion " << version.substr(second + 1) << " ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , "
        << uri(lv2::INLINE_DISPLAY_QUEUE_DRAW) << " ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface , " << uri(lv2::INLINE_DISPLAY_INTERFACE)
        << " ;\n"
        << "    ui:ui " << uri(lv2::UI_URI) << " ;\n    lv2:port\n";
    for (std::size_t i = 0; i < PluginFace::param_count(); ++i)
        control_port(out, i, channels);
    // This port sits between the parameters, which end in a comma, and the audio ports, which
    // don't start with one, so it has to end with its own. Its maximum is the plug-in's latency,
    // in frames.
    out << "    [\n        a lv2:OutputPort , lv2:ControlPort ;\n        lv2:index "
        << lv2::LATENCY_PORT << " ;\n        lv2:symbol \"latency\" ;\n"
        << "        lv2:name \"Latency\" ;\n        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency , lv2:integer ;\n"
        << "        lv2:minimum 0 ;\n        lv2:maximum " << PluginFace::latency()
        << " ;\n        units:unit units:frame\n    ] ,\n";
    // Any count other than 2 is written as mono.
    if (channels == 2) {
        audio_port(out, lv2::input_port(0), true, "in_l", "Left in");
        out << " ,\n";
        audio_port(out, lv2::input_port(1), true, "in_r", "Right in");
        out << " ,\n";
        audio_port(out, lv2::output_port(2, 0), false, "out_l", "Left out");
        out << " ,\n";
        audio_port(out, lv2::output_port(2, 1), false, "out_r", "Right out");
    } else {
        audio_port(out, lv2::input_port(0), true, "in", "In");
        out << " ,\n";
        audio_port(out, lv2::output_port(1, 0), false, "out", "Out");
    }
    for (std::size_t i = 0; i < lv2::READING_COUNT; ++i)
        reading_port(out, i, channels);
    // Closes the port list and with it the whole plug-in statement.
    out << " .\n\n";
}

std::string description() {
    std::ostringstream out;
    out << PREFIXES;
    // (DOAP names maintainers as people.)
    out << uri(ostrel::identity::lv2::VENDOR_URI) << "\n    a foaf:Person ;\n    foaf:name "
        << literal(ostrel::identity::VENDOR) << " .\n\n"
        << uri(ostrel::identity::lv2::PROJECT_URI) << "\n    a doap:Project ;\n    doap:name "
        << literal(ostrel::identity::NAME) << " ;\n    doap:maintainer "
        << uri(ostrel::identity::lv2::VENDOR_URI) << " .\n\n";
    // Declares the key under which `presets` stores each saved document, with a string as its
    // range.
    out << uri(lv2::DOCUMENT_KEY) << "\n    a rdf:Property ;\n    rdfs:label \"Saved state\" ;\n"
        << "    rdfs:comment \"The settings and editor size, as the document every format of "
           "Ostrel saves\" ;\n    rdfs:range atom:String .\n\n";
    // Ardour's inline display, named as what it is for the validators.
    out << uri(lv2::INLINE_DISPLAY_QUEUE_DRAW) << "\n    a lv2:Feature .\n\n"
        << uri(lv2::INLINE_DISPLAY_INTERFACE) << "\n    a lv2:ExtensionData .\n\n";
    // The two calls differ only in URI, channel count and name, so a property added in `plugin`
    // reaches both.
    plugin(out, lv2::STEREO_URI, 2, ostrel::identity::NAME);
    plugin(out, lv2::MONO_URI, 1, ostrel::identity::lv2::MONO_NAME);
    // The editor reaches the plug-in through the instance the host gives it.
    out << uri(lv2::UI_URI) << "\n    a ui:X11UI ;\n"
        << "    lv2:requiredFeature ui:parent , ui:idleInterface , "
           "<http://lv2plug.in/ns/ext/instance-access> ;\n"
        << "    lv2:optionalFeature ui:resize , ui:touch , ui:noUserResize , opts:options ;\n"
        << "    opts:supportedOption ui:scaleFactor ;\n"
        << "    lv2:extensionData ui:idleInterface , ui:resize , opts:interface .\n";
    return out.str();
}

// Writes each preset's values twice: as one value per control port, and as a whole saved document
// under `state:state`.
std::string presets() {
    std::ostringstream out;
    out << PREFIXES;
    for (std::size_t i = 0; i < PluginFace::preset_count(); ++i) {
        const ostrel::FactoryPreset& preset = PluginFace::preset(i);
        out << preset_uri(preset) << "\n    a pset:Preset ;\n    lv2:appliesTo "
            << uri(lv2::STEREO_URI) << " , " << uri(lv2::MONO_URI) << " ;\n    rdfs:label "
            << literal(preset.name) << " ;\n    rdfs:comment " << literal(preset.description)
            << " ;\n    lv2:port";
        // The symbol is the same `key` that `control_port` writes, which is how a value finds its
        // port. `values()` is read by the same index, so it must follow the parameter order. The
        // comma goes before every block but the first, so three parameters give two commas.
        for (std::size_t p = 0; p < PluginFace::param_count(); ++p) {
            out << (p == 0 ? "" : " ,") << " [\n        lv2:symbol "
                << literal(PluginFace::param(p).key) << " ;\n        pset:value "
                << decimal(preset.values()[p]) << "\n    ]";
        }
        // The same values as the document a project keeps: applied through
        // the same load path, the editor's size untouched.
        out << " ;\n    state:state [\n        <" << lv2::DOCUMENT_KEY << "> "
            << literal(PluginFace::preset_document(i)) << "\n    ] .\n\n";
    }
    return out.str();
}

// Replaces any existing file. The folder must exist already, as a file stream doesn't create one.
// Binary mode keeps line ends as \n on every platform.
bool write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a full disk may show up only here. Testing the stream
    // afterwards covers opening, writing and closing at once, because a failure stays set.
    out.close();
    if (!out) std::cerr << "ostrel_lv2_ttl: cannot write " << path << "\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage and 1 a file that couldn't be written, so a build step can
    // tell them apart.
    if (argc != 2) {
        std::cerr << "usage: ostrel_lv2_ttl BUNDLE_DIR\n";
        return 2;
    }
    const std::string dir = argv[1];
    // `&&` runs from left to right and stops at the first failure: later texts aren't even built,
    // and files already written stay in place.
    const bool ok = write(dir + "/manifest.ttl", manifest()) &&
                    write(dir + "/ostrel.ttl", description()) &&
                    write(dir + "/presets.ttl", presets());
    return ok ? 0 : 1;
}
