// The LV2 UI as hosts load it through suil: the UI library is opened for an
// editor and unloaded again when the editor goes, while the DSP instance
// lives on. After the UI's cleanup the instance must hold nothing of the UI
// library's, so unloading it, loading it again and removing the plug-in all
// go on without touching unmapped code. A second UI on an instance that
// shows one is refused in the host's log. The host's scale factor sizes the
// editor, at instantiation and later. Runs on an X server.
//   ostrel_lv2_ui_reload_tests BUNDLE_DIR [SHOT_PREFIX]
// (with SHOT_PREFIX, the editor at each scale is written to
// SHOT_PREFIX-FACTOR.ppm, for looking at)

#include <gtest/gtest.h>
// Xlib after the test framework: its macros (None, Bool) clash with it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <sys/mman.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lv2_host_services.h"
#include "lv2_ids.h"
#include "ostrel/ui/editor_facts.h"

namespace ostrel::lv2 {
namespace {

std::string bundle;
std::string shot_prefix;

/// The map and the log, and the features that carry them.
struct HostServices {
    testing::UridMap map;
    testing::HostLog log;
    LV2_Feature map_f{LV2_URID__map, map.feature_data()};
    LV2_Feature log_f{LV2_LOG__log, log.feature_data()};
};

/// Whether the library at `path` is loaded in this process now.
bool loaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) return false;
    dlclose(handle);
    return true;
}

/// The DSP library and one stereo instance running blocks.
class DspInstance {
  public:
    explicit DspInstance(HostServices& host) {
        library_ = dlopen((bundle + "/" + DSP_BINARY).c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        auto entry = reinterpret_cast<const LV2_Descriptor* (*)(std::uint32_t)>(
            dlsym(library_, "lv2_descriptor"));
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
        if (descriptor_ == nullptr) return;
        const LV2_Feature* features[] = {&host.map_f, &host.log_f, nullptr};
        handle_ = descriptor_->instantiate(descriptor_, 48000.0, bundle.c_str(), features);
        if (handle_ == nullptr) return;
        for (std::size_t i = 0; i < PARAM_COUNT; ++i) {
            controls_[i] = PARAMS[i].default_value;
            descriptor_->connect_port(handle_, param_port(i, 2), &controls_[i]);
        }
        descriptor_->connect_port(handle_, LATENCY_PORT, &latency_);
        for (std::uint32_t c = 0; c < 2; ++c) {
            descriptor_->connect_port(handle_, input_port(c), audio_[c].data());
            descriptor_->connect_port(handle_, output_port(2, c), audio_[c].data());
        }
        descriptor_->activate(handle_);
    }
    ~DspInstance() { remove(); }

    /// Removes the plug-in as a host does: deactivate, cleanup, unload.
    void remove() {
        if (handle_ != nullptr) {
            descriptor_->deactivate(handle_);
            descriptor_->cleanup(handle_);
            handle_ = nullptr;
        }
        if (library_ != nullptr) dlclose(library_);
        library_ = nullptr;
    }
    bool ok() const { return handle_ != nullptr; }
    LV2_Handle handle() const { return handle_; }
    void run() {
        for (std::size_t i = 0; i < audio_[0].size(); ++i)
            audio_[0][i] = audio_[1][i] = 0.5f;
        descriptor_->run(handle_, static_cast<std::uint32_t>(audio_[0].size()));
    }

  private:
    void* library_ = nullptr;
    const LV2_Descriptor* descriptor_ = nullptr;
    LV2_Handle handle_ = nullptr;
    std::array<float, PARAM_COUNT> controls_{};
    float latency_ = 0.0f;
    std::array<std::array<float, 256>, 2> audio_{};
};

/// The UI library, loaded for one editor and unloaded after it.
class UiLibrary {
  public:
    UiLibrary() : path_(bundle + "/" + UI_BINARY) {
        library_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) return;
        auto entry = reinterpret_cast<const LV2UI_Descriptor* (*)(std::uint32_t)>(
            dlsym(library_, "lv2ui_descriptor"));
        descriptor_ = entry != nullptr ? entry(0) : nullptr;
    }
    ~UiLibrary() { unload(); }
    const LV2UI_Descriptor* descriptor() const { return descriptor_; }
    /// Unloads the library; true when it is gone from the process.
    bool unload() {
        if (library_ == nullptr) return true;
        dlclose(library_);
        library_ = nullptr;
        descriptor_ = nullptr;
        return !loaded(path_);
    }

  private:
    std::string path_;
    void* library_ = nullptr;
    const LV2UI_Descriptor* descriptor_ = nullptr;
};

class X11Parent {
  public:
    Display* display() const { return display_; }
    X11Parent() {
        for (int attempt = 0; attempt < 50 && display_ == nullptr; ++attempt) {
            display_ = XOpenDisplay(nullptr);
            if (display_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (display_ == nullptr) return;
        window_ =
            // Room for the editor at twice its size.
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 2000, 1300, 0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~X11Parent() {
        if (display_ == nullptr) return;
        XDestroyWindow(display_, window_);
        XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    Window window() const { return window_; }

  private:
    Display* display_ = nullptr;
    Window window_ = 0;
};

LV2UI_Handle open_ui(const LV2UI_Descriptor& ui, HostServices& host, LV2_Handle dsp,
                     Window parent) {
    LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, dsp};
    LV2_Feature parent_f{LV2_UI__parent, reinterpret_cast<void*>(parent)};
    const LV2_Feature* features[] = {&instance, &parent_f, &host.map_f, &host.log_f, nullptr};
    LV2UI_Widget widget = nullptr;
    return ui.instantiate(
        &ui, STEREO_URI, bundle.c_str(),
        [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {}, nullptr,
        &widget, features);
}

/// A few of the host's idle calls, with blocks between them.
void drive_ui(const LV2UI_Descriptor& ui, LV2UI_Handle handle, DspInstance& dsp) {
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(ui.extension_data(LV2_UI__idleInterface));
    ASSERT_NE(idle, nullptr);
    const float drive = 6.0f;
    ui.port_event(handle, DRIVE, sizeof drive, 0, &drive);
    for (int i = 0; i < 4; ++i) {
        dsp.run();
        EXPECT_EQ(idle->idle(handle), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

/// Keeps the address range an unloaded library left, so the next load of it
/// lands elsewhere and stale pointers into the old one cannot work by luck.
class AddressSpaceFiller {
  public:
    AddressSpaceFiller() {
        for (void*& block : blocks_)
            block = mmap(nullptr, 64u << 20, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~AddressSpaceFiller() {
        for (void* block : blocks_)
            if (block != MAP_FAILED) munmap(block, 64u << 20);
    }

  private:
    std::array<void*, 4> blocks_{};
};

TEST(Lv2UiLibrary, UnloadedAfterItsEditorTheInstanceLivesOnAndGoesCleanly) {
    X11Parent parent;
    ASSERT_TRUE(parent.ok()) << "no X display";
    HostServices host;
    std::vector<std::unique_ptr<AddressSpaceFiller>> fillers;
    // Reopened and unloaded over and over on one instance, then removed.
    {
        DspInstance dsp(host);
        ASSERT_TRUE(dsp.ok());
        dsp.run();
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            UiLibrary library;
            ASSERT_NE(library.descriptor(), nullptr) << dlerror();
            LV2UI_Handle ui = open_ui(*library.descriptor(), host, dsp.handle(), parent.window());
            ASSERT_NE(ui, nullptr);
            drive_ui(*library.descriptor(), ui, dsp);
            library.descriptor()->cleanup(ui);
            ASSERT_TRUE(library.unload()) << "the UI library stayed loaded";
            fillers.push_back(std::make_unique<AddressSpaceFiller>());
            dsp.run();
        }
    }
    // Removed while its editor showed a moment ago (the host quits).
    {
        DspInstance dsp(host);
        ASSERT_TRUE(dsp.ok());
        UiLibrary library;
        LV2UI_Handle ui = open_ui(*library.descriptor(), host, dsp.handle(), parent.window());
        ASSERT_NE(ui, nullptr);
        drive_ui(*library.descriptor(), ui, dsp);
        library.descriptor()->cleanup(ui);
        ASSERT_TRUE(library.unload());
        fillers.push_back(std::make_unique<AddressSpaceFiller>());
        dsp.remove();
    }
    for (const testing::HostLog::Line& line : host.log.lines)
        ADD_FAILURE() << "logged: " << line.text;
}

/// The window's pixels as a PPM file at SHOT_PREFIX-FACTOR.ppm.
void write_shot(Display* display, Window window, float factor) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (image == nullptr) return;
    char name[32];
    std::snprintf(name, sizeof name, "-%g.ppm", static_cast<double>(factor));
    if (FILE* f = std::fopen((shot_prefix + name).c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", a.width, a.height);
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                              static_cast<unsigned char>(p >> 8),
                                              static_cast<unsigned char>(p)};
                std::fwrite(rgb, 1, 3, f);
            }
        }
        std::fclose(f);
    }
    XDestroyImage(image);
}

/// The sizes the UI asked its host for.
struct ResizeRecorder {
    std::vector<std::pair<int, int>> asked;
    LV2UI_Resize resize{this, [](LV2UI_Feature_Handle h, int width, int height) {
                            static_cast<ResizeRecorder*>(h)->asked.emplace_back(width, height);
                            return 0;
                        }};
    LV2_Feature feature{LV2_UI__resize, &resize};
};

/// The editor's size at `factor`, in pixels.
std::pair<int, int> pixels_at(float factor) {
    return {static_cast<int>(std::lround(static_cast<float>(ui::EDITOR_SIZE.width) * factor)),
            static_cast<int>(std::lround(static_cast<float>(ui::EDITOR_SIZE.height) * factor))};
}

TEST(Lv2UiScale, TheHostsScaleFactorSizesTheEditorAtOpeningAndLater) {
    X11Parent parent;
    ASSERT_TRUE(parent.ok()) << "no X display";
    HostServices host;
    DspInstance dsp(host);
    ASSERT_TRUE(dsp.ok());
    UiLibrary library;
    ASSERT_NE(library.descriptor(), nullptr);
    const LV2UI_Descriptor& ui = *library.descriptor();
    for (const float factor : {1.5f, 2.0f}) {
        SCOPED_TRACE(factor);
        ResizeRecorder recorder;
        float value = factor;
        const LV2_Options_Option options[] = {
            {LV2_OPTIONS_INSTANCE, 0, host.map.map(LV2_UI__scaleFactor), sizeof value,
             host.map.map(LV2_ATOM__Float), &value},
            {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        LV2_Feature options_f{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
        LV2_Feature instance{LV2_INSTANCE_ACCESS_URI, dsp.handle()};
        LV2_Feature parent_f{LV2_UI__parent, reinterpret_cast<void*>(parent.window())};
        const LV2_Feature* features[] = {&instance,         &parent_f,  &host.map_f, &host.log_f,
                                         &recorder.feature, &options_f, nullptr};
        LV2UI_Widget widget = nullptr;
        LV2UI_Handle handle = ui.instantiate(
            &ui, STEREO_URI, bundle.c_str(),
            [](LV2UI_Controller, std::uint32_t, std::uint32_t, std::uint32_t, const void*) {},
            nullptr, &widget, features);
        ASSERT_NE(handle, nullptr);
        ASSERT_FALSE(recorder.asked.empty());
        EXPECT_EQ(recorder.asked.back(), pixels_at(factor));
        drive_ui(ui, handle, dsp);
        const auto window = static_cast<Window>(reinterpret_cast<std::uintptr_t>(widget));
        XWindowAttributes attributes{};
        ASSERT_NE(XGetWindowAttributes(parent.display(), window, &attributes), 0);
        EXPECT_EQ(std::make_pair(attributes.width, attributes.height), pixels_at(factor));
        if (!shot_prefix.empty()) write_shot(parent.display(), window, factor);
        // The host's interface scale changes while the editor shows.
        const auto* options_interface =
            static_cast<const LV2_Options_Interface*>(ui.extension_data(LV2_OPTIONS__interface));
        ASSERT_NE(options_interface, nullptr);
        value = 1.0f;
        EXPECT_EQ(options_interface->set(handle, options), LV2_OPTIONS_SUCCESS);
        drive_ui(ui, handle, dsp);
        EXPECT_EQ(recorder.asked.back(), pixels_at(1.0f));
        // A factor the editor cannot be drawn at changes nothing.
        const std::size_t asked = recorder.asked.size();
        value = -3.0f;
        EXPECT_EQ(options_interface->set(handle, options), LV2_OPTIONS_SUCCESS);
        drive_ui(ui, handle, dsp);
        EXPECT_EQ(recorder.asked.size(), asked);
        ui.cleanup(handle);
    }
    for (const testing::HostLog::Line& line : host.log.lines)
        ADD_FAILURE() << "logged: " << line.text;
}

TEST(Lv2UiLibrary, ASecondEditorOnOneInstanceIsRefusedInTheHostsLog) {
    X11Parent parent;
    ASSERT_TRUE(parent.ok()) << "no X display";
    HostServices host;
    DspInstance dsp(host);
    ASSERT_TRUE(dsp.ok());
    UiLibrary library;
    ASSERT_NE(library.descriptor(), nullptr);
    const LV2UI_Descriptor& ui = *library.descriptor();
    LV2UI_Handle first = open_ui(ui, host, dsp.handle(), parent.window());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(open_ui(ui, host, dsp.handle(), parent.window()), nullptr);
    ASSERT_EQ(host.log.lines.size(), 1u);
    EXPECT_EQ(host.log.lines[0].text,
              "Ostrel: the editor is open in another window of this plug-in; close that one "
              "first\n");
    // The first editor is unharmed; once it is gone another may open.
    drive_ui(ui, first, dsp);
    ui.cleanup(first);
    LV2UI_Handle again = open_ui(ui, host, dsp.handle(), parent.window());
    ASSERT_NE(again, nullptr);
    drive_ui(ui, again, dsp);
    ui.cleanup(again);
}

}  // namespace
}  // namespace ostrel::lv2

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s BUNDLE_DIR [SHOT_PREFIX]\n", argv[0]);
        return 2;
    }
    ostrel::lv2::bundle = argv[1];
    if (argc == 3) ostrel::lv2::shot_prefix = argv[2];
    return RUN_ALL_TESTS();
}
