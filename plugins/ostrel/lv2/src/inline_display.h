#pragma once

// Ardour's inline display (the Harrison/Ardour LV2 extension): the host
// offers queue_draw, which run() calls to ask for a new picture, and asks
// the plug-in's interface to render one on its own thread. Declared from the
// extension's ABI.

#include <lv2/core/lv2.h>

#include <cstdint>

namespace ostrel::lv2 {

inline constexpr const char* INLINE_DISPLAY_INTERFACE =
    "http://harrisonconsoles.com/lv2/inlinedisplay#interface";
inline constexpr const char* INLINE_DISPLAY_QUEUE_DRAW =
    "http://harrisonconsoles.com/lv2/inlinedisplay#queue_draw";

extern "C" {

/// The picture: ARGB32 pixels the plug-in owns until cleanup.
struct InlineDisplaySurface {
    unsigned char* data;
    int width;
    int height;
    int stride;  ///< bytes from one row to the next
};

/// The host's feature.
struct InlineDisplayHost {
    void* handle;
    void (*queue_draw)(void* handle);
};

/// The plug-in's extension data.
struct InlineDisplayInterface {
    InlineDisplaySurface* (*render)(LV2_Handle instance, std::uint32_t width,
                                    std::uint32_t max_height);
};
}

}  // namespace ostrel::lv2
