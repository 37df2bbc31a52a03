// The built VST3 bundle's editor view in windows of ours under Xvfb, driven
// by our plug-in frame and run loop as a host's main loop drives it: a scale
// factor that arrives while the editor is open, and views that outlive the
// plug-in's re-initialisation.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e_support.h"
#include "vst3_frame.h"
#include "vst3_loader.h"

// After the test framework: Xlib defines names it uses.
#include <X11/Xlib.h>

namespace ostrel::e2e {
namespace {

using tarnwick::host::Vst3Frame;

/// A display, a top-level window per view, and the loaded bundle.
struct Fixture {
    Display* display = XOpenDisplay(nullptr);
    tarnwick::host::LoadedVst3 loaded;
    Fixture() {
        std::string error;
        loaded = tarnwick::host::load_vst3(OSTREL_VST3_PATH, error);
        EXPECT_TRUE(loaded.plugin) << error;
    }
    ~Fixture() {
        loaded.plugin.reset();  // before its library
        loaded.module.reset();
        if (display != nullptr) XCloseDisplay(display);
    }
    Window window() {
        const Window w =
            XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 980, 640, 0, 0, 0);
        XMapWindow(display, w);
        XSync(display, False);
        return w;
    }
    v3_plugin_view** view() {
        auto* controller = loaded.plugin->controller();
        return v3_cpp_obj(controller)->create_view(controller, "editor");
    }
    /// The editor windows inside `parent`.
    unsigned children(Window parent) {
        XSync(display, False);
        Window root = 0, up = 0, *kids = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &kids, &count);
        if (kids != nullptr) XFree(kids);
        return count;
    }
    /// The size of the editor window inside `parent`.
    std::pair<unsigned, unsigned> child_size(Window parent) {
        XSync(display, False);
        Window root = 0, up = 0, *kids = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &up, &kids, &count);
        XWindowAttributes a{};
        if (count > 0) XGetWindowAttributes(display, kids[0], &a);
        if (kids != nullptr) XFree(kids);
        return {static_cast<unsigned>(a.width), static_cast<unsigned>(a.height)};
    }
};

v3_result attach(v3_plugin_view** view, Vst3Frame& frame, Window parent) {
    v3_cpp_obj(view)->set_frame(view, frame.frame());
    return v3_cpp_obj(view)->attached(view, reinterpret_cast<void*>(parent),
                                      V3_VIEW_PLATFORM_TYPE_X11);
}

v3_result set_scale(v3_plugin_view** view, float factor) {
    auto** scale =
        tarnwick::vst3::query<v3_plugin_view_content_scale>(view, v3_plugin_view_content_scale_iid);
    if (scale == nullptr) return V3_NO_INTERFACE;
    const v3_result r = v3_cpp_obj(scale)->set_content_scale_factor(scale, factor);
    tarnwick::vst3::release(scale);
    return r;
}

TEST(Vst3View, AScaleFactorWhileOpenResizesTheEditorAndDrawsAtIt) {
    Fixture f;
    ASSERT_NE(f.display, nullptr);
    const Window parent = f.window();
    v3_plugin_view** view = f.view();
    ASSERT_NE(view, nullptr);
    Vst3Frame frame(
        [&](std::uint32_t w, std::uint32_t h) { XResizeWindow(f.display, parent, w, h); });
    ASSERT_EQ(attach(view, frame, parent), V3_OK);
    frame.tick();
    EXPECT_EQ(f.child_size(parent), std::make_pair(980u, 640u));
    // As Cubase does: 1.0 first, then the monitor's factor, then another monitor's.
    for (float factor : {1.0f, 1.5f, 2.0f, 1.25f}) {
        EXPECT_EQ(set_scale(view, factor), V3_OK) << factor;
        frame.tick();
        v3_view_rect rect{};
        v3_cpp_obj(view)->get_size(view, &rect);
        const auto w = static_cast<unsigned>(980 * factor + 0.5f);
        const auto h = static_cast<unsigned>(640 * factor + 0.5f);
        EXPECT_EQ(rect.right - rect.left, static_cast<std::int32_t>(w)) << factor;
        EXPECT_EQ(rect.bottom - rect.top, static_cast<std::int32_t>(h)) << factor;
        EXPECT_EQ(f.child_size(parent), std::make_pair(w, h)) << factor;
    }
    EXPECT_EQ(frame.resize_requests, 3);  // 1.0 changed nothing
    v3_cpp_obj(view)->removed(view);
    tarnwick::vst3::release(view);
}

TEST(Vst3View, DrawsAtAFactorGivenWhileOpenAsAtOneGivenBefore) {
    std::string pictures[2];
    const char* options[2] = {"--rescale 1.5", "--scale 1.5"};
    for (int i = 0; i < 2; ++i) {
        const std::string png =
            std::string(OSTREL_ARTEFACT_DIR) + "/vst3-scale-" + std::to_string(i) + ".png";
        const std::string command =
            e2e::shell_word(OSTREL_HOST_PATH) + " gui " + e2e::shell_word(OSTREL_VST3_PATH) +
            " --frames 20 " + options[i] + " --screenshot " + e2e::shell_word(png) + " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(png, std::ios::binary);
        pictures[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_FALSE(pictures[0].empty());
    EXPECT_EQ(pictures[0], pictures[1]) << "the rescaled editor differs from one opened at 1.5";
}

TEST(Vst3View, ReleasingAnOldViewLeavesTheCurrentEditorOpen) {
    Fixture f;
    ASSERT_NE(f.display, nullptr);
    const auto no_resize = [](std::uint32_t, std::uint32_t) {};
    const Window parent_a = f.window(), parent_b = f.window();
    v3_plugin_view** a = f.view();
    Vst3Frame frame_a(no_resize), frame_b(no_resize);
    ASSERT_EQ(attach(a, frame_a, parent_a), V3_OK);
    // The host re-initialises the plug-in while view A is still alive.
    auto* component = f.loaded.plugin->component();
    v3_cpp_obj_terminate(component);
    EXPECT_EQ(f.children(parent_a), 0u);  // terminate closed A's editor
    v3_cpp_obj_initialize(component, nullptr);
    v3_plugin_view** b = f.view();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(attach(b, frame_b, parent_b), V3_OK);
    frame_b.tick();
    v3_cpp_obj(a)->removed(a);
    tarnwick::vst3::release(a);
    EXPECT_EQ(f.children(parent_b), 1u) << "releasing the old view closed the new one's editor";
    EXPECT_EQ(frame_b.timer_count(), 1u);
    for (int i = 0; i < 3; ++i)
        frame_b.tick();
    v3_cpp_obj(b)->removed(b);
    EXPECT_EQ(f.children(parent_b), 0u);
    EXPECT_EQ(frame_b.timer_count(), 0u);
    EXPECT_EQ(frame_b.watch_count(), 0u);
    tarnwick::vst3::release(b);
}

TEST(Vst3View, ChoosingAPresetFileKeepsTheEditorsSize) {
    Fixture f;
    ASSERT_NE(f.display, nullptr);
    const Window parent = f.window();
    v3_plugin_view** view = f.view();
    ASSERT_NE(view, nullptr);
    Vst3Frame frame(
        [&](std::uint32_t w, std::uint32_t h) { XResizeWindow(f.display, parent, w, h); });
    ASSERT_EQ(attach(view, frame, parent), V3_OK);
    frame.tick();
    for (const char* name : {"Master Loud", "Drum Bus", "Smooth Top"}) {
        std::string error;
        ASSERT_TRUE(f.loaded.plugin->load_preset_file(
            std::string(OSTREL_VST3_PRESET_FILES) + "/" + name + ".vstpreset", error))
            << error;
        frame.tick();
    }
    EXPECT_EQ(frame.resize_requests, 0);
    EXPECT_EQ(f.child_size(parent), std::make_pair(980u, 640u));
    v3_cpp_obj(view)->removed(view);
    tarnwick::vst3::release(view);
}

}  // namespace
}  // namespace ostrel::e2e
