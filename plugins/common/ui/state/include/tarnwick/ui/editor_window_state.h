#pragma once

// The editor window's size and visibility, shared between the plug-in shell,
// its saved state and the editor. Only atomics.

#include <atomic>
#include <cmath>
#include <cstdint>

namespace tarnwick::ui {

struct WindowSize {
    std::uint32_t width;
    std::uint32_t height;
};

/// Whether a scale factor (a host's, the system's) can be drawn at: above 0
/// and finite.
inline bool usable_scale_factor(float factor) {
    return factor > 0.0f && std::isfinite(factor);
}

/// The largest side, logical or in pixels: what OpenGL drivers commonly
/// allow for a drawable (and far beyond any screen).
inline constexpr std::uint32_t MAX_EDITOR_SIDE = 16384;

class EditorWindowState {
  public:
    /// An editor of `initial` size that is never smaller than `minimum`.
    EditorWindowState(WindowSize initial, WindowSize minimum)
        : minimum_(minimum), size_(pack(initial)) {}

    WindowSize min_size() const { return minimum_; }
    /// A size brought into the editor's range (a saved size may hold anything).
    WindowSize clamped(WindowSize logical) const {
        const auto side = [](std::uint32_t v, std::uint32_t lo) {
            return v < lo ? lo : (v > MAX_EDITOR_SIDE ? MAX_EDITOR_SIDE : v);
        };
        return {side(logical.width, minimum_.width), side(logical.height, minimum_.height)};
    }

    WindowSize size() const {
        const std::uint64_t packed = size_.load(std::memory_order_acquire);
        return {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
    }
    void set_size(WindowSize s) { size_.store(pack(s), std::memory_order_release); }

    /// A resize the editor asked for and the host has not answered yet.
    bool take_requested_size(WindowSize& out) {
        const std::uint64_t packed = requested_size_.exchange(0, std::memory_order_acq_rel);
        if (packed == 0) return false;
        out = {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
        return true;
    }
    /// Reads the pending request without consuming it.
    bool peek_requested_size(WindowSize& out) const {
        const std::uint64_t packed = requested_size_.load(std::memory_order_acquire);
        if (packed == 0) return false;
        out = {static_cast<std::uint32_t>(packed >> 32), static_cast<std::uint32_t>(packed)};
        return true;
    }
    void request_size(WindowSize s) { requested_size_.store(pack(s), std::memory_order_release); }

    /// True only while the editor window exists.
    std::atomic<bool> showing{false};

  private:
    static std::uint64_t pack(WindowSize s) {
        return (static_cast<std::uint64_t>(s.width) << 32) | s.height;
    }
    WindowSize minimum_;
    std::atomic<std::uint64_t> size_;
    std::atomic<std::uint64_t> requested_size_{0};
};

}  // namespace tarnwick::ui
