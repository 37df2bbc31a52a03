#include "effect.h"

#include "tarnwick/clap/host_surfaces_1_2.h"

#include <chrono>

#include "clap_loader.h"
#include "vst3_loader.h"

namespace tarnwick::host {
namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

/// What both formats answer alike, forwarded to the hosted plug-in. A
/// derived adapter destroys the plug-in before the library it came from.
template <class Hosted>
class HostedEffect : public Effect {
  public:
    explicit HostedEffect(std::unique_ptr<Hosted> plugin) : plugin_(std::move(plugin)) {}
    std::uint32_t latency() const override { return plugin_->latency(); }
    void process(std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs,
                 std::uint32_t frames) override {
        plugin_->process(inputs, outputs, frames);
    }
    std::optional<std::vector<std::uint8_t>> save_state() override { return plugin_->save_state(); }
    bool load_state(const std::vector<std::uint8_t>& blob) override {
        return plugin_->load_state(blob);
    }
    bool set_channels(std::uint32_t channels) override { return select(*plugin_, channels); }

  protected:
    static bool select(HostedPlugin& p, std::uint32_t channels) {
        return p.select_channels(channels);
    }
    static bool select(HostedVst3& p, std::uint32_t channels) { return p.set_channels(channels); }
    std::unique_ptr<Hosted> plugin_;
};

class ClapEffect final : public HostedEffect<HostedPlugin> {
  public:
    ClapEffect(std::unique_ptr<PluginLibrary> library, std::unique_ptr<HostedPlugin> plugin)
        : HostedEffect(std::move(plugin)), library_(std::move(library)) {}
    ~ClapEffect() override { plugin_.reset(); }

    const char* format() const override { return "CLAP"; }
    bool set_text(const std::string& name, const std::string& text, std::string& error) override {
        return plugin_->set_text(name, text, error);
    }
    bool activate(double sample_rate, std::uint32_t max_frames) override {
        return plugin_->activate(sample_rate, 1, max_frames) && plugin_->start_processing();
    }
    void stop() override { plugin_->stop_processing(); }
    std::optional<double> gain_adjustment() const override {
        const auto* meter = plugin_->extension<clap_plugin_gain_adjustment_metering_t>(
            CLAP_EXT_GAIN_ADJUSTMENT_METERING);
        if (meter == nullptr || meter->get == nullptr) return std::nullopt;
        return meter->get(plugin_->plugin());
    }
    std::vector<std::string> violations() const override { return plugin_->violations; }
    std::vector<FoundPreset> presets(const std::vector<std::string>&, std::string& error) override {
        return discover_clap_presets(*library_, error);
    }
    bool load_preset(const FoundPreset& preset, std::string& error) override {
        if (plugin_->load_preset(preset.location_kind,
                                 preset.has_location ? preset.location.c_str() : nullptr,
                                 preset.load_key.empty() ? nullptr : preset.load_key.c_str()))
            return true;
        error = "the plug-in refused the preset " + preset.name;
        return false;
    }

  private:
    std::unique_ptr<PluginLibrary> library_;
};

class Vst3EffectAdapter final : public HostedEffect<HostedVst3> {
  public:
    Vst3EffectAdapter(std::unique_ptr<Vst3Module> module, std::unique_ptr<HostedVst3> plugin)
        : HostedEffect(std::move(plugin)), module_(std::move(module)) {}
    ~Vst3EffectAdapter() override { plugin_.reset(); }

    const char* format() const override { return "VST3"; }
    bool set_text(const std::string& name, const std::string& text, std::string& error) override {
        return plugin_->set_text(name, text, error);
    }
    bool activate(double sample_rate, std::uint32_t max_frames) override {
        return plugin_->activate(sample_rate, max_frames);
    }
    void stop() override {}
    std::vector<FoundPreset> presets(const std::vector<std::string>& extra_folders,
                                     std::string&) override {
        const v3_class_info_2& info = plugin_->class_info();
        std::vector<std::string> folders = extra_folders;
        for (const std::string& f : vst3_preset_folders(info.vendor, info.name))
            folders.push_back(f);
        return find_vst3_presets(folders);
    }
    bool load_preset(const FoundPreset& preset, std::string& error) override {
        return plugin_->load_preset_file(preset.location, error);
    }

  private:
    std::unique_ptr<Vst3Module> module_;
};

}  // namespace

bool is_vst3(const std::string& path) {
    std::string p = path;
    while (!p.empty() && (p.back() == '/' || p.back() == '\\'))
        p.pop_back();
    return p.size() > 5 && p.compare(p.size() - 5, 5, ".vst3") == 0;
}

std::unique_ptr<Effect> open_effect(const std::string& path, std::string& error) {
    auto start = Clock::now();
    std::unique_ptr<Effect> effect;
    if (is_vst3(path)) {
        auto module = Vst3Module::open(path, error);
        if (!module) return nullptr;
        const double load_ms = ms_since(start);
        start = Clock::now();
        auto plugin = HostedVst3::create(*module, error);
        if (!plugin) return nullptr;
        effect = std::make_unique<Vst3EffectAdapter>(std::move(module), std::move(plugin));
        effect->load_ms = load_ms;
    } else {
        auto library = PluginLibrary::open(path, error);
        if (!library) return nullptr;
        const clap_plugin_factory_t* factory = library->factory();
        for (std::uint32_t i = 0; i < factory->get_plugin_count(factory); ++i)
            (void)factory->get_plugin_descriptor(factory, i);
        const double load_ms = ms_since(start);
        start = Clock::now();
        auto plugin = HostedPlugin::create(*library, "", error);
        if (!plugin) return nullptr;
        effect = std::make_unique<ClapEffect>(std::move(library), std::move(plugin));
        effect->load_ms = load_ms;
    }
    effect->create_ms = ms_since(start);
    return effect;
}

}  // namespace tarnwick::host
