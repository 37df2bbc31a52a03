// The fast path's 4x signal path for one channel, over one chunk. A mono
// engine has lanes to spare, so each filter cascade shares one register, a
// later stage two samples behind the one that feeds it: the split's low- and
// high-pass, the clip's correction with the two safety passes, the two meter
// bands. (Two samples, not one, so that what one stage hands the next is
// not waited for in the very next step.) The passes run interleaved in one
// loop, each some samples behind the one it takes from, so that their
// recurrences overlap instead of following one another; the values wait in
// the chunk's records. The same operations, in the same order for every
// sample, as the reference.

#include "signal_passes.h"

namespace ostrel {
namespace {

using signal_passes::LAG;

/// What a pass's lanes gave in its last LAG steps, the oldest first.
using Recent = std::array<tarnwick::dsp::F32x4, LAG>;
inline void push(Recent& steps, tarnwick::dsp::F32x4 latest) {
    for (std::size_t i = 0; i + 1 < LAG; ++i)
        steps[i] = steps[i + 1];
    steps[LAG - 1] = latest;
}

}  // namespace

void Engine::Steps::signal_path_mono(Engine& e, const Upsampled& upsampled, Listened& listened,
                                     Histories& history, const Constants& constants,
                                     std::uint32_t frames, ListenMode listen) {
    using namespace signal_passes;
    using tarnwick::dsp::clamp_symmetric;
    using tarnwick::dsp::pack;
    using tarnwick::dsp::svf_tick;
    using tarnwick::dsp::unpack;
    using State = tarnwick::dsp::SvfStateOf<F32x4>;
    const SignalCoefficients cf = e.coefficients_;
    SignalState channel = e.channels_[0].signal;
    SignalChunk& chunk = e.chunk_;
    const std::size_t samples = 4 * static_cast<std::size_t>(frames);
    // Where a pass's lanes lack a sample near the chunk's edges, the state
    // before the step stays.
    const auto keep_edges = [samples](std::size_t s, const LaneStages& stages, State& state,
                                      const State& before) {
        if (s < 3 * LAG || s >= samples) {
            state = keep_where(lanes_with_samples(s, samples, stages), state, before);
        }
    };

    // The split: the low- and the high-pass first stage on sample s, their
    // second stages on s - 2; the sub's held peak after them.
    State split = pack(channel.split.first.stages[0], channel.split.second.stages[0],
                       channel.split.first.stages[1], channel.split.second.stages[1]);
    const auto split_coefficients =
        pack(cf.split_lowpass, cf.split_highpass, cf.split_lowpass, cf.split_highpass);
    float envelope = channel.sub_envelope;
    std::uint64_t hold = channel.hold_counter;
    Recent split_out{};  // the outputs of steps s - 2, s - 1
    const auto split_step = [&](std::size_t s) {
        const float u = s < samples ? upsampled[0][s / 4][s % 4] : 0.0f;
        const State before = split;
        const F32x4 y = svf_tick(split_coefficients, split, low_halves(F32x4(u), split_out[0]));
        keep_edges(s, PAIRS, split, before);
        if (s >= LAG) {
            const std::size_t n = s - LAG;
            const F32x4 split_lanes = interleave_high(y, F32x4(0.0f));  // sub, 0, top, 0
            split_lanes.store(chunk.split[n].data());
            envelope_step(cf, envelope, hold, std::fabs(first(split_lanes)));
            chunk.envelope[0][n] = envelope;
        }
        push(split_out, y);
    };

    // The correction and the safety passes: lane k on sample s - 2 k.
    State safety = pack(channel.clip_correction, channel.safety[0], channel.safety[1]);
    const auto highpass = tarnwick::dsp::splat(cf.split_highpass);
    // What the lanes gave in steps s - 2 and s - 1 (corrected, after the first
    // pass, after the second), and the ceilings of their samples.
    Recent corrected{}, ceilings{};
    const auto safety_step = [&](std::size_t s) {
        const bool inside = s < samples;
        const F32x4 ceiling = shift_in(inside ? constants[s / 4].ceiling : 0.0f, ceilings[0]);
        // recombined(s), corrected(s - 2), after the first pass(s - 4), and
        // what each takes in: the clip's change, the passes' overs.
        const F32x4 base = shift_in(inside ? chunk.recombined[s][0] : 0.0f, corrected[0]);
        const F32x4 input =
            with_first(clamp_symmetric(base, ceiling) - base, inside ? chunk.clip[s][0] : 0.0f);
        const State before = safety;
        const F32x4 after = base + svf_tick(highpass, safety, input);
        keep_edges(s, CASCADE, safety, before);
        if (s >= 2 * LAG) chunk.output[s - 2 * LAG][0] = clamp_symmetric(after, ceiling).lanes()[2];
        push(corrected, after);
        push(ceilings, ceiling);
    };

    // The meter bands: both bands' first stages on sample s, their second
    // stages on s - 2; the listen choice, the meters.
    State bands = pack(channel.change.first.stages[0], channel.change.second.stages[0],
                       channel.change.first.stages[1], channel.change.second.stages[1]);
    const auto band_coefficients = tarnwick::dsp::splat(cf.split_lowpass);
    Recent bands_out{};  // the outputs of steps s - 2, s - 1
    ChunkMeters meters = ChunkMeters::of(e.meters_, e.mean_square_coefficient_);
    const auto bands_step = [&](std::size_t s) {
        F32x4 changes(0.0f);
        if (s < samples) {
            const float output = chunk.output[s][0], recombined = chunk.recombined[s][0],
                        plain = chunk.plain[s][0];
            changes = F32x4::of({output - recombined, plain - recombined, 0.0f, 0.0f});
            chunk.listened[s][0] = listened_signal(listen, output, plain, recombined);
        }
        const State before = bands;
        const F32x4 y = svf_tick(band_coefficients, bands, low_halves(changes, bands_out[0]));
        keep_edges(s, PAIRS, bands, before);
        if (s >= LAG) {
            const std::size_t n = s - LAG;
            const F32x4 split_lanes = F32x4::load(chunk.split[n].data());
            // The bands' second stages, and the sub.
            high_halves(y, low_halves(split_lanes, split_lanes)).store(chunk.meter[n][0].data());
            if (n % 4 == 3) meters.frame(chunk, listened, history[n / 4], n / 4, 1);
        }
        push(bands_out, y);
    };

    // Each pass far enough behind the one it reads that its samples are
    // there: the clips take a frame once the split has finished it, the
    // safety passes eight samples behind the split, the bands eight behind
    // the safety passes. Each pass's last steps run past the chunk's samples
    // (its later stages still have samples to take).
    const F32x4 soft(constants[0].soft);
    constexpr std::size_t CLIP_BEHIND = 2 + LAG + 8;  // after the frame's last split step
    constexpr std::size_t SAFETY_BEHIND = CLIP_BEHIND + 8, BANDS_BEHIND = SAFETY_BEHIND + 8;
    for (std::size_t g = 0; g < samples + LAG + BANDS_BEHIND; ++g) {
        if (g < samples + LAG) split_step(g);
        if (g % 4 == CLIP_BEHIND % 4 && g >= CLIP_BEHIND && g - CLIP_BEHIND < samples) {
            const std::size_t f = (g - CLIP_BEHIND) / 4;
            const ClippedFrame clipped = clip_frame<1>(chunk, constants[f], soft, f);
            meters.peaks(clipped.sub, clipped.top_magnitude, clipped.room,
                         constants[f].overshoot_floor);
        }
        if (g >= SAFETY_BEHIND && g - SAFETY_BEHIND < samples + 2 * LAG) {
            safety_step(g - SAFETY_BEHIND);
        }
        if (g >= BANDS_BEHIND) bands_step(g - BANDS_BEHIND);
    }

    channel.split.first.stages[0] = unpack(split, 0);
    channel.split.second.stages[0] = unpack(split, 1);
    channel.split.first.stages[1] = unpack(split, 2);
    channel.split.second.stages[1] = unpack(split, 3);
    channel.sub_envelope = envelope;
    channel.hold_counter = hold;
    channel.clip_correction = unpack(safety, 0);
    channel.safety[0] = unpack(safety, 1);
    channel.safety[1] = unpack(safety, 2);
    channel.change.first.stages[0] = unpack(bands, 0);
    channel.change.second.stages[0] = unpack(bands, 1);
    channel.change.first.stages[1] = unpack(bands, 2);
    channel.change.second.stages[1] = unpack(bands, 3);
    e.channels_[0].signal = channel;
    e.meters_ = meters.finished(4);
}

}  // namespace ostrel
