// Where a drawn frame's pixels cost, region by region: the editor with a busy
// scope drawn by the OpenGL 3.2 renderer into an X window's back buffer (on
// Mesa's llvmpipe that is all CPU), first whole, then each region of the
// layout redrawn alone as the window layer redraws the parts that changed.
// Prints the process CPU time per redraw (llvmpipe's threads included).
//   ostrel_editor_draw_bench [--redraws N]   (needs an X display)

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gl_api.h"
#include "imgui_impl_opengl3.h"
#include "ostrel/ui/draw_editor.h"
#include "ostrel/ui/editor_facts.h"
#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/headless_context.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/window/frame_damage.h"
#include "tarnwick/ui/window/gl_window.h"

namespace {

using tarnwick::ui::PixelRect;

// Adds user and kernel time, so work the driver does inside system calls counts too. Only the
// difference of two calls means anything here. A timeval of 1 s and 250000 µs becomes 1.25.
double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// An X window with an OpenGL 3.2 core context, current.
struct GlTarget {
    // The null and zero defaults tell the destructor what open() got as far as making, so a target
    // whose open() failed halfway can still be destroyed.
    Display* display = nullptr;
    Window window = 0;
    GLXContext context = nullptr;

    // Builds display, window and context in that order and returns false at the first step that
    // fails. It frees nothing the fields hold; that is left to the destructor.
    bool open(int width, int height) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        // Names and values in pairs, ended by None. The double buffer supplies the back buffer
        // that the redraws go into.
        const int attributes[] = {GLX_DRAWABLE_TYPE,
                                  GLX_WINDOW_BIT,
                                  GLX_RENDER_TYPE,
                                  GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER,
                                  True,
                                  GLX_RED_SIZE,
                                  8,
                                  GLX_GREEN_SIZE,
                                  8,
                                  GLX_BLUE_SIZE,
                                  8,
                                  GLX_ALPHA_SIZE,
                                  8,
                                  None};
        int count = 0;
        GLXFBConfig* configs =
            glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
        if (configs == nullptr || count == 0) return false;
        // The window takes its visual from the same config the context is created with; GLX
        // refuses to make a context current on a window that doesn't match it.
        XVisualInfo* visual = glXGetVisualFromFBConfig(display, configs[0]);
        XSetWindowAttributes wa{};
        // X requires a colormap of the window's own visual. Inheriting the root's would fail
        // wherever the chosen visual differs from the root window's.
        wa.colormap =
            XCreateColormap(display, DefaultRootWindow(display), visual->visual, AllocNone);
        // The window is neither mapped nor swapped here, so nothing needs to appear on the screen.
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                               visual->depth, InputOutput, visual->visual, CWColormap, &wa);
        XFree(visual);
        using CreateContext = GLXContext (*)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
        // This creation call is a GLX extension, so its address is looked up at run time instead
        // of being linked.
        const auto create = reinterpret_cast<CreateContext>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
        const int version[] = {GLX_CONTEXT_MAJOR_VERSION_ARB,
                               3,
                               GLX_CONTEXT_MINOR_VERSION_ARB,
                               2,
                               GLX_CONTEXT_PROFILE_MASK_ARB,
                               GLX_CONTEXT_CORE_PROFILE_BIT_ARB,
                               None};
        context = create != nullptr ? create(display, configs[0], nullptr, True, version) : nullptr;
        XFree(configs);
        // The context has to be current before any gl call or the ImGui renderer's start in main.
        return context != nullptr && glXMakeCurrent(display, window, context);
    }
    // The context is released before it is destroyed, and the display closes last because the
    // other calls go through it. A null display means open() made nothing.
    ~GlTarget() {
        if (display == nullptr) return;
        glXMakeCurrent(display, None, nullptr);
        if (context != nullptr) glXDestroyContext(display, context);
        if (window != 0) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

/// A record with something everywhere the scope draws, as loud music gives.
ostrel::MeterSnapshot busy_snapshot() {
    // The envelope stays open at each column: the gap between wave_max and wave_min is 0.7 plus
    // two terms of at most 0.1, so 0.5 to 0.9. At k = 0 sub is 0, the maximum 0.35 and the minimum
    // -0.45.
    ostrel::MeterSnapshot s;
    for (std::size_t k = 0; k < ostrel::DISPLAY_COLUMNS; ++k) {
        const float t = static_cast<float>(k);
        const float sub = 0.6f * std::sin(t * 0.05f);
        s.wave_max[k] = sub + 0.35f + 0.1f * std::sin(t * 0.9f);
        s.wave_min[k] = sub - 0.35f - 0.1f * std::cos(t * 0.7f);
        s.sub_wave[k] = sub;
        s.room_wave[k] = 0.3f;
    }
    s.low_end_change_db = -38.0f;
    s.plain_low_end_change_db = -19.0f;
    s.top_clip_db = 6.3f;
    s.sub_peak_db = -7.2f;
    s.in_peak_db = 4.1f;
    s.out_peak_db = -1.0f;
    s.safety_clip_db = 0.12f;
    s.sample_rate = 48000.0f;
    return s;
}

struct LayoutRegion {
    const char* name;
    PixelRect pixels;
};

// Rounds outwards so that pixels an edge only partly covers are included: 10.2 to 20.1 becomes 10
// to 21. Layout units are taken as pixels one to one, and the result is cut to the framebuffer.
PixelRect to_pixels(const ImRect& r, const PixelRect& fb) {
    return PixelRect{static_cast<int>(std::floor(r.Min.x)), static_cast<int>(std::floor(r.Min.y)),
                     static_cast<int>(std::ceil(r.Max.x)), static_cast<int>(std::ceil(r.Max.y))}
        .intersection(fb);
}

/// The layout's regions as the last frame placed them.
std::vector<LayoutRegion> layout_regions(const PixelRect& fb) {
    // These rectangles come from drawing the editor, so main runs its frames before calling this.
    const auto& rects = tarnwick::ui::kit().item_rects;
    const ImRect scope = rects.at("scope");
    const ImRect help = rects.at("help");
    constexpr float INSET = 15.0f;  // a panel's margin and outline
    // The knob panel starts where the scope's row ends: a scope bottom at 400 gives 415. The 980
    // and 640 below are the window's right and bottom edges and must follow EDITOR_SIZE.
    const float knobs_top = scope.Max.y + INSET;
    return {
        {"whole window", fb},
        {"header (title, listen, BYPASS)", to_pixels(ImRect(0, 0, 980, scope.Min.y - INSET), fb)},
        {"status panel (texts, meters)",
         to_pixels(ImRect(0, scope.Min.y - INSET, scope.Min.x - INSET, scope.Max.y + INSET), fb)},
        {"scope panel",
         to_pixels(ImRect(scope.Min.x - INSET, scope.Min.y - INSET, 980, scope.Max.y + INSET), fb)},
        {"scope well inside", to_pixels(scope, fb)},
        {"knob panel", to_pixels(ImRect(0, knobs_top, 980, help.Min.y), fb)},
        {"help line", to_pixels(ImRect(0, help.Min.y, 980, 640), fb)},
    };
}

}  // namespace

int main(int argc, char** argv) {
    int redraws = 60;
    // Only this exact form is accepted; with other arguments the count stays at 60.
    if (argc == 3 && std::strcmp(argv[1], "--redraws") == 0) redraws = std::atoi(argv[2]);
    const auto size = ostrel::ui::EDITOR_SIZE;
    GlTarget target;
    if (!target.open(static_cast<int>(size.width), static_cast<int>(size.height))) {
        std::fprintf(stderr, "ostrel_editor_draw_bench: no X display with OpenGL 3.2\n");
        return 1;
    }
    tarnwick::ui::HeadlessContext context{
        ImVec2(static_cast<float>(size.width), static_cast<float>(size.height))};
    // GLSL 1.50 is the shading language of OpenGL 3.2, the version the context was created with.
    ImGui_ImplOpenGL3_Init("#version 150");
    tarnwick::ui::EditorWindowState window{ostrel::ui::EDITOR_SIZE, ostrel::ui::EDITOR_MIN_SIZE};
    tarnwick::ui::EditorGlue glue(window);
    ostrel::ui::ControlValues values;
    values[ostrel::DRIVE] = 12.0f;
    ostrel::ui::EditorState editor;
    editor.snapshot = busy_snapshot();
    ImGuiIO& io = context.io();
    ImDrawData* frame = nullptr;
    for (int i = 0; i < 3; ++i) {  // the layout settles in its first frames
        // A fixed time step instead of the clock makes each run build the same frames.
        io.DeltaTime = 1.0f / 30.0f;
        ImGui_ImplOpenGL3_NewFrame();
        ImGui::NewFrame();
        glue.show_resizable_area([&] { ostrel::ui::draw_editor(values, editor); });
        ImGui::Render();
        // The draw data belongs to ImGui and holds until the next NewFrame. None follows this
        // loop, so the last frame can be redrawn below as often as needed.
        frame = ImGui::GetDrawData();
    }
    tarnwick::ui::FrameDamage damage;
    // Must come before the loop over the regions, which hands damage.triangles() to each partial
    // build.
    damage.take(*frame);
    const PixelRect fb = tarnwick::ui::framebuffer_of(*frame);
    std::printf("OpenGL %s on %s; %d triangles, %d vertices\n", glGetString(GL_VERSION),
                glGetString(GL_RENDERER), frame->TotalIdxCount / 3, frame->TotalVtxCount);
    std::printf("%-34s %9s %18s %18s\n", "region redrawn alone", "pixels", "all layers",
                "hidden skipped");
    std::printf("%-34s %9s %18s %18s\n", "", "", "CPU ms (ns/pixel)", "CPU ms (ns/pixel)");
    tarnwick::ui::PartialFrame partial;
    glViewport(0, 0, fb.x1, fb.y1);
    // Without an opaque texel no rectangle counts as hiding what lies beneath.
    const tarnwick::ui::OpaqueTexel nothing_opaque{};
    // ImGui's solid fills sample the font atlas's white pixel, so this texture and coordinate
    // identify them.
    const tarnwick::ui::OpaqueTexel opaque{ImGui::GetIO().Fonts->TexID,
                                           ImGui::GetDrawListSharedData()->TexUvWhitePixel};
    for (const LayoutRegion& region : layout_regions(fb)) {
        std::printf("%-34s %9lld", region.name, region.pixels.area());
        // The order matches the printed columns: first with nothing counted as opaque, then with
        // hidden parts skipped.
        for (const tarnwick::ui::OpaqueTexel& covers : {nothing_opaque, opaque}) {
            ImDrawData* data = partial.build(*frame, std::vector<PixelRect>{region.pixels},
                                             damage.triangles(), covers);
            if (data == nullptr) return 1;
            // Finishes pending work before the clock is read, so it isn't charged to this region.
            // The glFinish inside the loop makes each redraw complete within its own measurement.
            glFinish();
            const double start = cpu_seconds();
            for (int i = 0; i < redraws; ++i) {
                // Clearing the region is part of what a partial redraw costs, so it is timed too.
                tarnwick::ui::clear_cells(partial.cells(), fb.y1);
                ImGui_ImplOpenGL3_RenderDrawData(data);
                glFinish();
            }
            // With 60 redraws, 0.3 s of CPU time gives 5 ms each. Over the whole window's 627200
            // pixels that is about 7.97 ns per pixel.
            const double ms = (cpu_seconds() - start) * 1000.0 / redraws;
            std::printf("   %7.2f (%6.2f)", ms,
                        ms * 1e6 / static_cast<double>(region.pixels.area()));
        }
        std::printf("\n");
    }
    // The renderer deletes its GL objects here, while the context is still current; target's
    // destructor releases it afterwards.
    ImGui_ImplOpenGL3_Shutdown();
    return 0;
}
