// What both window layers share: drawing one toolkit frame with OpenGL,
// pointer-button bookkeeping, and reading a drawn frame back (for tests and
// tools where the window system cannot show it, as under Wine).

#ifdef _WIN32
#include "gl_api_win32.h"
#else
#include "gl_api.h"
#endif

#include "byte_hash.h"

#include <algorithm>
#include <cstring>

#include "imgui_impl_opengl2.h"
#include "imgui_impl_opengl3.h"
#include "tarnwick/ui/window/gl_window.h"

namespace tarnwick::ui {

ImGuiContext* GlWindow::create_toolkit_context() {
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    for (int key = 0; key < ImGuiKey_COUNT; ++key)
        io.KeyMap[key] = key;
    return ctx;
}

const char* renderer_name(GlRenderer renderer) {
    return renderer == GlRenderer::Core32 ? "OpenGL 3.2 core renderer"
                                          : "fixed-function OpenGL renderer";
}

std::string GlWindow::gl_description() const {
    const char* drawing = keeps_back_buffer_ ? "drawing what changed over the last frame in the "
                                               "back buffer"
                          : store_.started() ? "drawing what changed over the last frame in a "
                                               "frame store"
                                             : "drawing whole frames";
    return driver_ + ", " + renderer_name(renderer_) + ", " + drawing;
}

bool GlWindow::start_toolkit_context(ImGuiContext*& ctx, const WindowCallbacks& callbacks) {
    ctx = create_toolkit_context();
    ImGui::SetCurrentContext(ctx);
    if (callbacks.on_created) callbacks.on_created(ctx);
    const bool started = renderer_ == GlRenderer::Core32 ? ImGui_ImplOpenGL3_Init("#version 150")
                                                         : ImGui_ImplOpenGL2_Init();
    // A new font atlas: nothing drawn before may be kept.
    if (!keeps_back_buffer_) store_.start(&GlWindow::gl_function, renderer_ == GlRenderer::Core32);
    damage_.forget();
    contents_lost();
    return started;
}

void GlWindow::end_toolkit_context(ImGuiContext*& ctx, const WindowCallbacks& callbacks,
                                   bool gl_alive) {
    if (ctx == nullptr) return;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ctx);
    if (gl_alive && renderer_ == GlRenderer::Core32) ImGui_ImplOpenGL3_Shutdown();
    if (gl_alive && renderer_ == GlRenderer::FixedFunction) ImGui_ImplOpenGL2_Shutdown();
    store_.stop(gl_alive);
    if (callbacks.on_destroy) callbacks.on_destroy(ctx);
    ImGui::DestroyContext(ctx);
    ImGui::SetCurrentContext(previous == ctx ? nullptr : previous);
    ctx = nullptr;
}

bool GlWindow::frame_due(ImGuiContext* ctx, const WindowCallbacks& callbacks, bool typing) {
    const bool news = !callbacks.has_news || callbacks.has_news();
    ImGui::SetCurrentContext(ctx);
    const ImGuiIO& io = ImGui::GetIO();
    bool held = false;
    for (const bool down : io.MouseDown)
        held |= down;
    for (const bool down : io.KeysDown)
        held |= down;
    return news || input_ || must_present_ || settling_ || held || typing || capture_requested_;
}

std::uint64_t GlWindow::picture_hash(const ImDrawData& data) {
    // FNV-1a over the vertices, indices and commands, a word at a time.
    std::uint64_t h = BYTE_HASH_START;
    const auto mix = [&h](const void* bytes, std::size_t size) { h = hash_bytes(h, bytes, size); };
    mix(&data.DisplaySize, sizeof data.DisplaySize);
    mix(&data.FramebufferScale, sizeof data.FramebufferScale);
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        mix(list.VtxBuffer.Data,
            static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
        mix(list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            mix(&cmd.ClipRect, sizeof cmd.ClipRect);
            mix(&cmd.TextureId, sizeof cmd.TextureId);
            mix(&cmd.VtxOffset, sizeof cmd.VtxOffset);
            mix(&cmd.IdxOffset, sizeof cmd.IdxOffset);
            mix(&cmd.ElemCount, sizeof cmd.ElemCount);
        }
    }
    return h;
}

void GlWindow::draw_frame(ImGuiContext* ctx, const WindowCallbacks& callbacks, WindowSize logical,
                          float scale) {
    ImGui::SetCurrentContext(ctx);
    ImGuiIO& io = ImGui::GetIO();
    const auto now = std::chrono::steady_clock::now();
    io.DeltaTime = std::max(std::chrono::duration<float>(now - last_tick_).count(), 1e-4f);
    last_tick_ = now;
    io.DisplaySize = display_size_of(to_pixels(logical, scale), scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    if (renderer_ == GlRenderer::Core32) {
        ImGui_ImplOpenGL3_NewFrame();
    } else {
        ImGui_ImplOpenGL2_NewFrame();
    }
    ImGui::NewFrame();
    if (callbacks.on_frame) callbacks.on_frame(ctx);
    ImGui::Render();

    // Input and lost contents (a new size: the layout measures itself
    // against its last frame) keep frames coming until one equals the frame
    // before it.
    const std::uint64_t picture = picture_hash(*ImGui::GetDrawData());
    settling_ = input_ || must_present_ || (settling_ && picture != last_picture_);
    input_ = false;
    last_picture_ = picture;
    if (picture == presented_picture_ && !must_present_ && !capture_requested_) return;
    presented_picture_ = picture;

    // Only what changed is drawn where the last frame is kept: in the back
    // buffer itself, or in the store.
    const WindowSize px = to_pixels(logical, scale);
    ImDrawData& frame = *ImGui::GetDrawData();
    whole_.assign(1, framebuffer_of(frame));
    bool fresh = false;
    if (keeps_back_buffer_) {
        // Lost contents are drawn whole and swapped (a swap lets the driver
        // take up a new window size); a swap leaves the back buffer undefined,
        // so the frame after it is whole too, shown by copying all of it.
        const std::vector<PixelRect>& parts = damage_.take(frame);
        const bool whole = must_present_ || back_buffer_undefined_;
        render(frame, whole ? nullptr : &parts);
        capture_if_requested(px.width, px.height);
        present(must_present_, whole ? whole_ : parts);
        back_buffer_undefined_ = must_present_;
    } else if (store_.bind(px.width, px.height, fresh)) {
        const std::vector<PixelRect>& parts = damage_.take(frame);
        render(frame, must_present_ || fresh ? nullptr : &parts);
        store_.present();
        capture_if_requested(px.width, px.height);
        present(true, whole_);
    } else {
        damage_.forget();
        render(frame, nullptr);
        capture_if_requested(px.width, px.height);
        present(true, whole_);
    }
    must_present_ = false;
}

void GlWindow::render_draw_data(ImDrawData& data) {
    if (renderer_ == GlRenderer::Core32) {
        ImGui_ImplOpenGL3_RenderDrawData(&data);
    } else {
        ImGui_ImplOpenGL2_RenderDrawData(&data);
    }
}

void GlWindow::render(ImDrawData& frame, const std::vector<PixelRect>* parts) {
    const PixelRect fb = framebuffer_of(frame);
    glViewport(0, 0, static_cast<GLsizei>(fb.x1), static_cast<GLsizei>(fb.y1));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    if (parts != nullptr) {
        if (parts->empty()) return;
        const OpaqueTexel opaque{ImGui::GetIO().Fonts->TexID,
                                 ImGui::GetDrawListSharedData()->TexUvWhitePixel};
        if (ImDrawData* partial = partial_.build(frame, *parts, damage_.triangles(), opaque)) {
            clear_cells(partial_.cells(), fb.y1);
            render_draw_data(*partial);
            return;
        }
    }
    glClear(GL_COLOR_BUFFER_BIT);
    render_draw_data(frame);
}

void clear_cells(const std::vector<PartialFrame::Cell>& cells, int framebuffer_height) {
    glEnable(GL_SCISSOR_TEST);
    for (const PartialFrame::Cell& cell : cells) {
        const PixelRect& a = cell.area;
        const ImVec4 c = ImGui::ColorConvertU32ToFloat4(cell.start_colour);
        glClearColor(c.x, c.y, c.z, c.w);
        glScissor(a.x0, framebuffer_height - a.y1, a.x1 - a.x0, a.y1 - a.y0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void GlWindow::pointer_moved(ImGuiIO& io, ImVec2 position) {
    if (pressed_this_tick_[0] || pressed_this_tick_[1] || pressed_this_tick_[2]) {
        pending_pointer_ = position;
        pointer_pending_ = true;
    } else {
        io.MousePos = position;
    }
}

void GlWindow::button_pressed(ImGuiIO& io, int button) {
    io.MouseDown[button] = true;
    pressed_this_tick_[button] = true;
}

void GlWindow::button_released(ImGuiIO& io, int button) {
    if (pressed_this_tick_[button]) {
        release_pending_[button] = true;
    } else {
        io.MouseDown[button] = false;
    }
}

void GlWindow::key_changed(ImGuiIO& io, int key, bool down) {
    if (key < 0 || key >= KEY_SLOTS) return;
    if (down) {
        io.KeysDown[key] = true;
        key_pressed_this_tick_[key] = true;
    } else if (key_pressed_this_tick_[key]) {
        key_release_pending_[key] = true;
    } else {
        io.KeysDown[key] = false;
    }
}

void GlWindow::release_held_keys(ImGuiIO& io) {
    for (int k = 0; k < KEY_SLOTS; ++k) {
        io.KeysDown[k] = false;
        key_pressed_this_tick_[k] = false;
        key_release_pending_[k] = false;
    }
    io.KeyShift = io.KeyCtrl = io.KeyAlt = io.KeySuper = false;
    input_arrived();
}

void GlWindow::end_of_tick(ImGuiIO& io) {
    for (int b = 0; b < 3; ++b) {
        if (release_pending_[b]) {
            io.MouseDown[b] = false;
            input_arrived();
        }
        release_pending_[b] = false;
        pressed_this_tick_[b] = false;
    }
    if (pointer_pending_) {
        io.MousePos = pending_pointer_;
        pointer_pending_ = false;
        input_arrived();
    }
    for (int k = 0; k < KEY_SLOTS; ++k) {
        if (key_release_pending_[k]) {
            io.KeysDown[k] = false;
            input_arrived();
        }
        key_release_pending_[k] = false;
        key_pressed_this_tick_[k] = false;
    }
}

bool GlWindow::editor_uses_key(KeyboardNeed need, int imgui_key, bool is_modifier) {
    switch (need) {
        case KeyboardNeed::Text:
            return true;
        case KeyboardNeed::Navigation:
            return is_modifier || imgui_key == ImGuiKey_Tab || imgui_key == ImGuiKey_UpArrow ||
                   imgui_key == ImGuiKey_DownArrow || imgui_key == ImGuiKey_LeftArrow ||
                   imgui_key == ImGuiKey_RightArrow || imgui_key == ImGuiKey_Escape;
        case KeyboardNeed::Nothing:
            break;
    }
    return false;
}

void GlWindow::capture_if_requested(std::uint32_t width, std::uint32_t height) {
    if (!capture_requested_) return;
    capture_requested_ = false;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA,
                 GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom-up.
    capture_.resize(pixels.size());
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::memcpy(&capture_[y * row], &pixels[(height - 1 - y) * row], row);
    }
    capture_width_ = width;
    capture_height_ = height;
}

}  // namespace tarnwick::ui
