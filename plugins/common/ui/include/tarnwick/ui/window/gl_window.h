#pragma once

// The window layer: a child window inside the host's window with an OpenGL
// context (3.2 core where the driver has it, else a legacy one drawn with the
// fixed-function pipeline), running a Dear ImGui frame on a tick when what it
// shows may have changed, and presenting it only when the picture did. The owner drives
// it (the plug-in from the host's timer, the X connection's fd for input).

#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tarnwick/ui/editor_glue.h"
#include "tarnwick/ui/kit_context.h"
#include "tarnwick/ui/window/frame_damage.h"
#include "tarnwick/ui/window/frame_store.h"

namespace tarnwick::ui {

/// What draws the toolkit: shaders in an OpenGL 3.2 core context, or the
/// fixed-function pipeline in a legacy or compatibility context (OpenGL 1.1
/// with vertex arrays, which every driver has, Windows' own included). Both
/// draw the same picture.
enum class GlRenderer { Core32, FixedFunction };

/// The renderer as the editor's log and the host tool name it.
const char* renderer_name(GlRenderer renderer);

/// With a GL context current: clears each cell of a partial frame to the
/// colour it starts from (a whole frame's black, or the one colour of the
/// opaque rectangle that fills it), as drawing the partial frame needs.
void clear_cells(const std::vector<PartialFrame::Cell>& cells, int framebuffer_height);

struct WindowCallbacks {
    /// Every tick: whether what the editor shows may have changed outside the
    /// window (new data, a value the host set). Input, exposure and resizes
    /// the window sees itself. Without it, every tick draws.
    std::function<bool()> has_news;
    /// Once, before the first frame, with the fresh context current.
    std::function<void(ImGuiContext*)> on_created;
    /// Every tick, before the toolkit's frame begins (pending resizes).
    std::function<void()> before_frame;
    /// Every frame, between the toolkit's begin and end of frame.
    std::function<void(ImGuiContext*)> on_frame;
    /// Just before the context is destroyed.
    std::function<void(ImGuiContext*)> on_destroy;
    /// Windows: the display scale of the window's monitor changed (a DPI
    /// change, the new factor given).
    std::function<void(float)> system_scale_changed;
    /// Last in every tick, outside the toolkit's frame and after all the
    /// window does: the place for calls into the host that may run its own
    /// event loop (its menu). The window may be gone when it returns.
    std::function<void()> after_frame;
    /// After each frame, with the context current: whether the editor needs
    /// the keyboard. The window holds the input focus only while it does,
    /// and passes the keys it does not use to the window that had the focus.
    std::function<KeyboardNeed()> keyboard_need;
};

class GlWindow {
  public:
    /// Opens a child of `parent` (an X11 window id on Linux, an HWND on
    /// Windows) of `logical` points at `scale`. Where the window drives its own
    /// frames (Windows) they come every `frame_period_ms`; elsewhere the owner
    /// calls tick(). Null with `error` set on failure.
    static std::unique_ptr<GlWindow> open(std::uintptr_t parent, WindowSize logical, float scale,
                                          std::uint32_t frame_period_ms, WindowCallbacks callbacks,
                                          std::string& error);
    virtual ~GlWindow() = default;

    /// Handles pending input and draws a frame if anything may have changed.
    virtual void tick() = 0;
    /// Handles pending input without drawing.
    virtual void process_events() = 0;
    /// Resizes the window to a logical size.
    virtual void resize(WindowSize logical) = 0;
    /// Draws at another scale from now on: the same logical size in other
    /// pixels, the toolkit started afresh for it (fonts are drawn per scale).
    virtual void set_scale(float scale) = 0;
    /// A file descriptor to watch for input (-1 when there is none).
    virtual int event_fd() const = 0;
    /// What the GL driver reported at start-up (version, profile, renderer),
    /// the renderer chosen and how frames are drawn.
    std::string gl_description() const;
    /// The window as its system names it (an X11 window id, an HWND).
    virtual std::uintptr_t native_handle() const = 0;

    /// The renderer chosen when the window opened.
    GlRenderer renderer() const { return renderer_; }

    /// While paused (the host hid the editor) ticks handle input but draw nothing.
    void set_paused(bool paused) {
        if (paused_ && !paused) contents_lost();
        paused_ = paused;
    }
    bool paused() const { return paused_; }
    /// Whether the window can be seen now (the system's word: mapped with
    /// all its ancestors on X11, shown and not minimised on Windows). Hosts
    /// hide their windows without telling the plug-in: an unseen window
    /// draws nothing, and draws whole when it is seen again.
    bool seen(bool viewable) {
        if (viewable && !viewable_) contents_lost();
        viewable_ = viewable;
        return viewable;
    }

    /// Asks the next tick to present its frame and read it back: the picture
    /// as it stands, drawn only where it changed. Until then nothing is captured.
    void request_capture() {
        capture_requested_ = true;
        capture_.clear();
    }
    /// Asks the next tick to draw the whole frame afresh.
    void redraw_whole() { contents_lost(); }
    /// The captured frame: RGBA rows, top row first, in physical pixels.
    bool captured(std::uint32_t& width, std::uint32_t& height,
                  std::vector<std::uint8_t>& rgba) const {
        if (capture_.empty()) return false;
        width = capture_width_;
        height = capture_height_;
        rgba = capture_;
        return true;
    }

    /// The display scale the system gives a window (Windows: its DPI over
    /// 96), or 0 where the system says nothing (X11: the host tells).
    static float system_scale_of(std::uintptr_t window);

  protected:
    /// A new toolkit context whose key map is ImGui's own key enumeration
    /// (the window layers feed keys as those indices).
    static ImGuiContext* create_toolkit_context();
    /// With the window's GL context current: starts the toolkit and its
    /// renderer (`renderer_`) in a fresh context (`ctx`), or false.
    bool start_toolkit_context(ImGuiContext*& ctx, const WindowCallbacks& callbacks);
    /// With the window's GL context current (or none, when `gl_alive` is
    /// false): ends the renderer and the context; `ctx` becomes null.
    void end_toolkit_context(ImGuiContext*& ctx, const WindowCallbacks& callbacks, bool gl_alive);
    /// The renderer for the context the window made (before the toolkit starts).
    GlRenderer renderer_ = GlRenderer::Core32;
    /// The driver's version and renderer texts ("OpenGL 4.5 ... on llvmpipe").
    std::string driver_;

    /// Input arrived: the next tick runs a frame, and frames go on until the
    /// picture settles (the toolkit shows some effects of input a frame late).
    void input_arrived() { input_ = true; }
    /// What the window showed is gone (exposed, resized, shown again): the
    /// next tick draws the whole frame and presents it.
    void contents_lost() { must_present_ = true; }

    /// The window system's lookup of OpenGL functions (for the frame store).
    static void* gl_function(const char* name);

    /// Whether this tick runs a frame: news from the owner, input, lost
    /// contents, a picture still settling, a button or key held, or text
    /// being typed (the caret blinks). Asks the owner for news every time.
    bool frame_due(ImGuiContext* ctx, const WindowCallbacks& callbacks, bool typing);

    /// With the window's GL context current: runs one toolkit frame at the
    /// given size and, when its picture differs from the one on screen (or
    /// that was lost), draws and presents it. Where the last frame is kept
    /// (in the back buffer itself, or in a frame store), only the parts that
    /// changed are drawn over it.
    void draw_frame(ImGuiContext* ctx, const WindowCallbacks& callbacks, WindowSize logical,
                    float scale);

    /// Shows the frame drawn into the back buffer: all of it by a swap, or,
    /// where the window keeps its back buffer, by copying the `parts` that
    /// changed to the window (which leaves the back buffer as it is).
    virtual void present(bool swap, const std::vector<PixelRect>& parts) = 0;
    /// Set by a window that can copy parts of its back buffer to the window,
    /// so that the back buffer itself keeps the last frame between swaps.
    bool keeps_back_buffer_ = false;

    /// The pointer moved to `position` (points; -FLT_MAX: it left the
    /// window). After a press that no frame has seen yet, the pointer stays
    /// where it was pressed until that frame has found what was pressed (the
    /// window system may report motion before the frame comes).
    void pointer_moved(ImGuiIO& io, ImVec2 position);
    /// Pointer buttons: a press and release within one tick keep the button
    /// down for that frame (Dear ImGui 1.86 has no input queue).
    void button_pressed(ImGuiIO& io, int button);
    void button_released(ImGuiIO& io, int button);
    /// Keys likewise: a tap within one tick still reaches that frame.
    void key_changed(ImGuiIO& io, int key, bool down);
    /// Every key and modifier up, as when the keyboard goes elsewhere: their
    /// releases will not reach the editor (a key left down repeats).
    void release_held_keys(ImGuiIO& io);
    /// After each drawn frame: lets deferred releases through.
    void end_of_tick(ImGuiIO& io);

    /// Whether a key (an ImGuiKey index, or -1) is one the editor uses while
    /// it needs the keyboard this much; the others go to the host.
    static bool editor_uses_key(KeyboardNeed need, int imgui_key, bool is_modifier);

  private:
    /// Draws the frame into the bound framebuffer: whole, or only `parts`
    /// of it over the picture already there.
    void render(ImDrawData& frame, const std::vector<PixelRect>* parts);
    void render_draw_data(ImDrawData& data);
    /// Reads the current back buffer if a capture was requested.
    void capture_if_requested(std::uint32_t width, std::uint32_t height);
    /// What the toolkit asks to draw, as one number: equal pictures, equal numbers.
    static std::uint64_t picture_hash(const ImDrawData& data);

    std::chrono::steady_clock::time_point last_tick_ = std::chrono::steady_clock::now();
    bool pressed_this_tick_[3] = {};
    bool release_pending_[3] = {};
    bool pointer_pending_ = false;
    ImVec2 pending_pointer_{};
    static constexpr int KEY_SLOTS = 512;  // ImGuiIO::KeysDown
    bool key_pressed_this_tick_[KEY_SLOTS] = {};
    bool key_release_pending_[KEY_SLOTS] = {};
    bool capture_requested_ = false;
    bool paused_ = false;
    bool viewable_ = true;
    bool input_ = false;
    bool must_present_ = true;
    bool back_buffer_undefined_ = true;  ///< after a swap
    bool settling_ = false;
    std::uint64_t last_picture_ = 0;       // the last frame run
    std::uint64_t presented_picture_ = 0;  // the last frame presented
    FrameStore store_;
    FrameDamage damage_;
    PartialFrame partial_;
    std::vector<PixelRect> whole_;  ///< the whole framebuffer, as a list of parts
    std::uint32_t capture_width_ = 0;
    std::uint32_t capture_height_ = 0;
    std::vector<std::uint8_t> capture_;
};

}  // namespace tarnwick::ui
