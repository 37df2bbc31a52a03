#pragma once

// What the fast path's signal stages hand each other over one chunk: a
// record per 4x sample for each stage's results, both channels side by side
// (left first). The engine owns one, so nothing of it lives on the audio
// thread's stack.

#include <array>
#include <cstddef>

namespace ostrel {

struct SignalChunk {
    /// Frames the fast path takes at once, and their 4x samples.
    static constexpr std::size_t FRAMES = 64;
    static constexpr std::size_t SAMPLES = 4 * FRAMES;

    template <std::size_t N>
    using PerSample = std::array<std::array<float, N>, SAMPLES>;

    PerSample<4> split;          ///< sub left, sub right, top left, top right
    PerSample<4> clip;           ///< clipped top minus top, left and right; recombined, both
    PerSample<2> plain;          ///< the plain clipper's output
    PerSample<2> room;           ///< the room the sub leaves
    PerSample<2> top_magnitude;  ///< |top|
    PerSample<2> corrected;      ///< after the clip's correction
    PerSample<2> after_first;    ///< after the first safety pass
    PerSample<2> output;         ///< after the second safety pass and the clamp
    PerSample<4> change;         ///< low band of the engine's change, both; the plain one's, both
    PerSample<2> listened;       ///< what the listen selector picks
};

}  // namespace ostrel
