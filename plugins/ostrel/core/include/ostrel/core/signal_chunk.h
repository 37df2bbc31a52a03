#pragma once

// What the fast path's signal stages hand each other over one chunk of 4x
// samples. Where a stage runs the two channels in lanes, a record holds both
// channels of one sample (left first); where it runs four samples of one
// channel in lanes, a channel's values lie one after another. The engine owns
// one, so nothing of it lives on the audio thread's stack.

#include <array>
#include <cstddef>

namespace ostrel {

struct SignalChunk {
    /// Frames the fast path takes at once, and their 4x samples.
    static constexpr std::size_t FRAMES = 64;
    static constexpr std::size_t SAMPLES = 4 * FRAMES;

    template <std::size_t N>
    using PerSample = std::array<std::array<float, N>, SAMPLES>;
    using PerChannel = std::array<std::array<float, SAMPLES>, 2>;

    PerSample<4> split;       ///< sub left, sub right, top left, top right
    PerChannel envelope;      ///< the sub's held peak after the sample
    PerChannel room;          ///< the room it leaves below the ceiling
    PerSample<2> room_pair;   ///< the same, both channels side by side
    PerSample<2> top_pair;    ///< |top|, both channels
    PerSample<2> clip;        ///< clipped top minus top
    PerSample<2> recombined;  ///< top plus sub
    PerSample<2> plain;       ///< the plain clipper's output
    PerSample<2> output;      ///< after the second safety pass and the clamp
    PerSample<2> listened;    ///< what the listen selector picks
    /// Per channel: the low band of the engine's change and of the plain
    /// clipper's, and the sub (the meters' running means, side by side).
    std::array<std::array<std::array<float, 4>, 2>, SAMPLES> meter;
};

}  // namespace ostrel
