// Ostrel beside the limiters and clippers a user would pick instead, through
// one LV2 host (lilv) in one run: the same 8-second stereo mix at 48 kHz in
// 512-frame blocks through each, best of several passes taken in turns, each
// peer at 4x oversampling where it offers it; and the literal per-frame
// reference of Ostrel's engine (Engine::process_frame) over the same mix, the
// yardstick of its fast path. Prints ns per stereo frame and Ostrel's cost
// beside each.
//   ostrel_lv2_peers [--passes N] [--bundle DIR]
// (DIR holds Ostrel.lv2: the build's own, unless another is named; the
// peers come from the system's LV2 folders, as Debian installs them.)

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace {

constexpr double RATE = 48000.0;
constexpr std::uint32_t BLOCK = 512;
// 384000 frames make exactly 750 blocks of 512, so the block loop leaves no remainder. A new
// length should stay a multiple of BLOCK, or the tail would go unprocessed yet still count in the
// ns per frame.
constexpr std::size_t FRAMES = 8 * 48000;

/// The mix: a sub line, a kick, hats and chords, peaking near 0 dBFS.
struct Mix {
    std::vector<float> left, right;
};

// Computes the mix from the frame number and a fixed noise seed, so each run and each contestant
// gets the same samples.
Mix make_mix() {
    Mix m{std::vector<float>(FRAMES), std::vector<float>(FRAMES)};
    const double tau = 2.0 * std::numbers::pi;
    unsigned noise = 1;
    for (std::size_t n = 0; n < FRAMES; ++n) {
        const double t = static_cast<double>(n) / RATE;
        const double beat = std::fmod(t, 0.5);
        // The sub's pitch steps up every two seconds: 45, 55, 65, then 75 Hz.
        const double sub = 0.55 * std::sin(tau * (45.0 + 10.0 * std::floor(t / 2.0)) * t);
        // A kick every half second. By the next one its envelope has fallen to exp(-9), about
        // 0.0001, so the restart is practically free of a jump.
        const double kick = 0.5 * std::exp(-beat * 18.0) * std::sin(tau * 60.0 * beat);
        // A linear congruential generator that relies on unsigned wrap-around. The 16 bits taken
        // from it below are scaled to the range from -1 up to just under 1.
        noise = noise * 1103515245u + 12345u;
        const double hat = 0.2 * std::exp(-std::fmod(t, 0.125) * 60.0) *
                           (static_cast<double>((noise >> 8) & 0xffff) / 32768.0 - 1.0);
        const double chord = 0.12 * (std::sin(tau * 220.0 * t) + std::sin(tau * 277.2 * t) +
                                     std::sin(tau * 329.6 * t));
        m.left[n] = static_cast<float>(sub + kick + hat + chord);
        // The hat is inverted and the chord slightly quieter on the right, so the channels differ
        // and a plug-in can't treat the signal as mono.
        m.right[n] = static_cast<float>(sub + kick - 0.8 * hat + 0.9 * chord);
    }
    return m;
}

/// The URID map every plug-in is given.
class Urids {
  public:
    // Returns the known id or hands out the next one. Ids start at 1, because LV2 reserves 0 for
    // no id: the first URI gets 1 and sits in uris_[0].
    LV2_URID map(const char* uri) {
        const auto found = ids_.find(uri);
        if (found != ids_.end()) return found->second;
        uris_.push_back(uri);
        return ids_[uri] = static_cast<LV2_URID>(uris_.size());
    }
    // The reverse of map(), with null for 0 and for ids not handed out.
    const char* unmap(LV2_URID id) const {
        return id > 0 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
    }
    // Both features carry this object's address as their handle, so it must stay in place and
    // outlive the plug-ins that received them. In main it is declared before the hosted instances.
    LV2_URID_Map map_feature{this, [](LV2_URID_Map_Handle h, const char* uri) {
                                 return static_cast<Urids*>(h)->map(uri);
                             }};
    LV2_URID_Unmap unmap_feature{this, [](LV2_URID_Unmap_Handle h, LV2_URID id) {
                                     return static_cast<Urids*>(h)->unmap(id);
                                 }};

  private:
    std::map<std::string, LV2_URID> ids_;
    std::vector<std::string> uris_;
};

/// One plug-in as the benchmark runs it.
struct Contestant {
    std::string label;
    std::string uri;
    // A symbol the plug-in doesn't have ends the program in Hosted's constructor; ports left out
    // here keep their defaults.
    std::map<std::string, float> settings;  ///< control values by port symbol
};

// Owns one plug-in instance and the memory its ports point to. The constructor connects control
// and atom ports once, pass() connects audio for each block, and usable() must be true before
// pass() is called. The plug-in holds pointers into the members, so the object must not move; main
// keeps each one behind a unique_ptr.
class Hosted {
  public:
    Hosted(LilvWorld* world, const LilvPlugin* plugin, Urids& urids,
           const std::map<std::string, float>& settings)
        : urids_(urids) {
        // These locals only supply the sizes. The options point at the members block_ and rate_,
        // which live as long as the instance.
        const std::int32_t block = BLOCK;
        const float rate = static_cast<float>(RATE);
        // All three block lengths are 512, which matches what pass() runs. The zeroed entry ends
        // the list.
        options_ = {
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof block,
             urids.map(LV2_ATOM__Int), &block_},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof block,
             urids.map(LV2_ATOM__Int), &block_},
            {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__nominalBlockLength), sizeof block,
             urids.map(LV2_ATOM__Int), &block_},
            {LV2_OPTIONS_INSTANCE, 0, urids.map("http://lv2plug.in/ns/ext/parameters#sampleRate"),
             sizeof rate, urids.map(LV2_ATOM__Float), &rate_},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        map_ = {LV2_URID__map, &urids.map_feature};
        unmap_ = {LV2_URID__unmap, &urids.unmap_feature};
        options_feature_ = {LV2_OPTIONS__options, options_.data()};
        bounded_ = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        // The null pointer ends the list, as LV2 requires.
        const LV2_Feature* features[] = {&map_, &unmap_, &options_feature_, &bounded_, nullptr};
        instance_ = lilv_plugin_instantiate(plugin, RATE, features);
        // Leaves stereo_ false and the port lists empty; usable() then reports the failure and the
        // destructor does nothing.
        if (instance_ == nullptr) return;

        LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
        LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
        LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
        LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
        const std::uint32_t ports = lilv_plugin_get_num_ports(plugin);
        // Sized once, before any port is connected. Resizing it later would move the values and
        // leave the plug-in with stale addresses.
        controls_.assign(ports, 0.0f);
        std::vector<float> minimum(ports), maximum(ports), defaults(ports);
        lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
        std::size_t audio_in = 0, audio_out = 0;
        for (std::uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            const bool is_input = lilv_port_is_a(plugin, port, input);
            if (lilv_port_is_a(plugin, port, audio)) {
                // Stereo in and out; the audio is connected per block.
                (is_input ? audio_inputs_ : audio_outputs_).push_back(p);
                (is_input ? audio_in : audio_out) += 1;
            } else if (lilv_port_is_a(plugin, port, control)) {
                const char* symbol = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
                const auto set = settings.find(symbol);
                // A setting wins over the plug-in's default. Lilv reports a missing default as
                // NaN, which becomes 0 here so that no NaN reaches a control. Output controls get
                // a slot as well, since the plug-in writes to them.
                controls_[p] = set != settings.end()     ? set->second
                               : std::isnan(defaults[p]) ? 0.0f
                                                         : defaults[p];
                lilv_instance_connect_port(instance_, p, &controls_[p]);
            } else if (lilv_port_is_a(plugin, port, atom)) {
                // Each buffer is allocated on its own, so its address holds when the vector grows.
                atoms_.emplace_back(std::make_unique<AtomBuffer>());
                atoms_.back()->input = is_input;
                lilv_instance_connect_port(instance_, p, &atoms_.back()->sequence);
            } else {
                lilv_instance_connect_port(instance_, p, nullptr);
            }
        }
        // Stops on a setting that matches no port symbol. Otherwise a misspelled name would leave
        // the plug-in at its default, and the comparison would be wrong without a sign of it.
        for (const auto& settled : settings) {
            bool known = false;
            for (std::uint32_t p = 0; p < ports; ++p) {
                const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
                known |= settled.first == lilv_node_as_string(lilv_port_get_symbol(plugin, port));
            }
            if (!known) {
                std::fprintf(stderr, "ostrel_lv2_peers: no control port \"%s\"\n",
                             settled.first.c_str());
                std::exit(1);
            }
        }
        lilv_node_free(audio);
        lilv_node_free(control);
        lilv_node_free(input);
        lilv_node_free(atom);
        // Exactly two inputs and two outputs, since pass() connects indices 0 and 1 only. A
        // plug-in with extra audio ports, such as a side chain, is refused.
        stereo_ = audio_in == 2 && audio_out == 2;
        lilv_instance_activate(instance_);
    }
    // LV2 wants an activated instance deactivated before it is freed. A failed instantiation has
    // neither to do.
    ~Hosted() {
        if (instance_ == nullptr) return;
        lilv_instance_deactivate(instance_);
        lilv_instance_free(instance_);
    }
    bool usable() const { return instance_ != nullptr && stereo_; }

    /// One pass over the mix; the seconds it took.
    double pass(const Mix& mix) {
        // Allocated before the clock starts. Separate output buffers keep the shared mix intact
        // for the contestants that follow.
        std::vector<float> out_left(BLOCK), out_right(BLOCK);
        const auto started = std::chrono::steady_clock::now();
        // The instance stays active between passes, so its internal state carries over from one
        // pass to the next. Connecting ports and resetting atom buffers fall within the measured
        // time.
        for (std::size_t at = 0; at + BLOCK <= FRAMES; at += BLOCK) {
            lilv_instance_connect_port(instance_, audio_inputs_[0],
                                       const_cast<float*>(&mix.left[at]));
            lilv_instance_connect_port(instance_, audio_inputs_[1],
                                       const_cast<float*>(&mix.right[at]));
            lilv_instance_connect_port(instance_, audio_outputs_[0], out_left.data());
            lilv_instance_connect_port(instance_, audio_outputs_[1], out_right.data());
            // Needed before each run, because a plug-in overwrites its output sequence's header
            // with what it wrote.
            for (auto& a : atoms_)
                a->clear(urids_);
            lilv_instance_run(instance_, BLOCK);
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }

  private:
    struct AtomBuffer {
        LV2_Atom_Sequence sequence{};
        // Must directly follow sequence, since a plug-in writes its events straight after the
        // header.
        std::array<std::uint8_t, 8192> space{};  // room after the sequence header
        bool input = true;
        // An input becomes an empty sequence, whose size covers the body header and no events. An
        // output is announced as a chunk with 8192 bytes of room, which is how LV2 tells a plug-in
        // how much it may write.
        void clear(Urids& urids) {
            sequence.body.unit = 0;
            sequence.body.pad = 0;
            if (input) {
                sequence.atom.type = urids.map(LV2_ATOM__Sequence);
                sequence.atom.size = sizeof(LV2_Atom_Sequence_Body);
            } else {
                sequence.atom.type = urids.map(LV2_ATOM__Chunk);
                sequence.atom.size = static_cast<std::uint32_t>(space.size());
            }
        }
    };

    Urids& urids_;
    std::int32_t block_ = BLOCK;
    float rate_ = static_cast<float>(RATE);
    std::vector<LV2_Options_Option> options_;
    LV2_Feature map_{}, unmap_{}, options_feature_{}, bounded_{};
    LilvInstance* instance_ = nullptr;
    std::vector<float> controls_;
    std::vector<std::uint32_t> audio_inputs_, audio_outputs_;
    std::vector<std::unique_ptr<AtomBuffer>> atoms_;
    bool stereo_ = false;
};

/// One pass of the literal per-frame reference over the mix.
double reference_pass(const Mix& mix) {
    // A fresh engine for each pass, created and set up before the clock starts. The drive of 18 dB
    // matches Ostrel's entry among the contestants, so the two figures can be compared.
    ostrel::Engine engine = ostrel::Engine::create(static_cast<float>(RATE), 2).value();
    ostrel::Settings settings{};
    settings.drive_db = 18.0f;
    (void)engine.apply_settings(settings);
    (void)engine.reset();
    tarnwick::dsp::ScopedFlushToZero ftz;
    float sink = 0.0f;
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t n = 0; n < FRAMES; ++n) {
        const ostrel::StereoFrame out =
            engine.process_frame({mix.left[n], mix.right[n]}, ostrel::ListenMode::Normal);
        // Summing one channel and testing the sum after the loop gives the results a use, so the
        // compiler can't drop the work being timed.
        sink += out[0];
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (std::isnan(sink)) std::printf(" ");
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    int passes = 5;
    std::string bundle_dir = OSTREL_LV2_BUNDLE_DIR;
    // Reads arguments as name and value pairs; a last name without a value is ignored. At least
    // one pass is forced, as with none the best times would stay infinite.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--passes") passes = std::max(1, std::atoi(argv[i + 1]));
        if (std::string(argv[i]) == "--bundle") bundle_dir = argv[i + 1];
    }
    // The peers from the system's LV2 folders (not a user's own copies), and
    // Ostrel from the build's bundle (or the one named).
    setenv("LV2_PATH", "/usr/lib/lv2:/usr/local/lib/lv2", 1);
    LilvWorld* world = lilv_world_new();
    // Lilv reads LV2_PATH here, so the variable has to be set before this call.
    lilv_world_load_all(world);
    {
        const std::string bundle = "file://" + bundle_dir + "/Ostrel.lv2/";
        LilvNode* uri = lilv_new_uri(world, bundle.c_str());
        lilv_world_load_bundle(world, uri);
        lilv_node_free(uri);
    }
    const LilvPlugins* plugins = lilv_world_get_all_plugins(world);
    Urids urids;
    // Ostrel must stay first: the check after loading looks for it at index 0, and the ratios
    // divide its time by each other one's.
    const std::vector<Contestant> contestants = {
        {"Ostrel (LV2), Drive 18 dB", "urn:tarnwick:ostrel", {{"drive", 18.0f}}},
        {"x42-dpl, true peak on", "http://gareus.org/oss/lv2/dpl#stereo", {{"truepeak", 1.0f}}},
        {"Calf Limiter, oversampling 4",
         "http://calf.sourceforge.net/plugins/Limiter",
         {{"oversampling", 4.0f}}},
        {"LSP Limiter Stereo, Full x4(3L)",
         "http://lsp-plug.in/plugins/lv2/limiter_stereo",
         {{"ovs", 16.0f}}},
        {"ZaMaximX2", "urn:zamaudio:ZaMaximX2", {}},
    };
    const Mix mix = make_mix();
    std::vector<std::unique_ptr<Hosted>> hosted;
    std::vector<std::string> labels;
    for (const Contestant& c : contestants) {
        LilvNode* uri = lilv_new_uri(world, c.uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, uri);
        lilv_node_free(uri);
        if (plugin == nullptr) {
            std::printf("%-36s not installed (%s)\n", c.label.c_str(), c.uri.c_str());
            continue;
        }
        auto h = std::make_unique<Hosted>(world, plugin, urids, c.settings);
        if (!h->usable()) {
            std::printf("%-36s could not be run\n", c.label.c_str());
            continue;
        }
        // Both lists grow together and only for plug-ins that can run, so an index means the same
        // contestant in each.
        hosted.push_back(std::move(h));
        labels.push_back(c.label);
    }
    // A prefix test on the first label. If Ostrel was skipped, the list is empty or begins with a
    // peer, and there is nothing to compare against.
    if (labels.empty() || labels[0].rfind("Ostrel", 0) != 0) {
        std::fprintf(stderr, "ostrel_lv2_peers: Ostrel's LV2 bundle was not found\n");
        return 1;
    }
    // Each pass in turn, so that whatever else the machine does falls on all.
    std::vector<double> best(hosted.size(), std::numeric_limits<double>::infinity());
    double reference = std::numeric_limits<double>::infinity();
    for (int p = 0; p < passes; ++p) {
        for (std::size_t i = 0; i < hosted.size(); ++i)
            best[i] = std::min(best[i], hosted[i]->pass(mix));
        reference = std::min(reference, reference_pass(mix));
    }
    // For example, 0.0384 s over 384000 frames is 100 ns per frame.
    const auto ns = [](double seconds) { return seconds * 1e9 / static_cast<double>(FRAMES); };
    std::printf("%-36s %12s %14s\n", "48 kHz stereo, 512-frame blocks", "ns per frame",
                "Ostrel costs");
    for (std::size_t i = 0; i < hosted.size(); ++i) {
        if (i == 0) {
            std::printf("%-36s %12.1f\n", labels[i].c_str(), ns(best[i]));
        } else {
            // Ostrel's time divided by the peer's: 2.00x means Ostrel takes twice as long, and
            // below 1 it is the cheaper one.
            std::printf("%-36s %12.1f %13.2fx\n", labels[i].c_str(), ns(best[i]),
                        best[0] / best[i]);
        }
    }
    // The same ratio against the reference: 0.25x would mean the plug-in runs four times as fast
    // as the frame-by-frame engine.
    std::printf("%-36s %12.1f %13.2fx\n", "Ostrel's per-frame reference", ns(reference),
                best[0] / reference);
    // The instances must be freed before the world they were created from.
    hosted.clear();
    lilv_world_free(world);
    return 0;
}
