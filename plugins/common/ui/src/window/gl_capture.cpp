// Reading a drawn frame back, for tests and tools that check what the editor
// drew where the window system cannot show it (a child GL window under Wine).

#ifdef _WIN32
#include "gl_api_win32.h"
#else
#include "gl_api.h"
#endif

#include <cstring>

#include "gl_window.h"

namespace tarnwick::ui {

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
