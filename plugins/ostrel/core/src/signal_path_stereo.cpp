// The fast path's 4x signal path for two channels, over one chunk, in
// passes: the split and the sub's envelope; the room, the clips and the
// plain clipper, four samples of a channel side by side; the clip's
// correction and the two safety passes; the meter bands, the listen choice
// and the meters. Within a pass both channels of a sample share a register
// (left in lane 0, right in lane 1) and a later stage works some samples
// behind the one that feeds it, so the stages' recurrences run side by
// side; between passes the values wait in the chunk's records. States and
// coefficients live in locals of each pass, so that they stay in registers.

#include <array>
#include <type_traits>

#include "signal_passes.h"

namespace ostrel {
namespace {

/// What the meters' running means take from one sample, per channel: the
/// low bands of the engine's and the plain clipper's change and the sub,
/// side by side (the fourth lane is a copy, not counted).
void meter_records(tarnwick::dsp::F32x4 engine_change, tarnwick::dsp::F32x4 plain_change,
                   tarnwick::dsp::F32x4 split, float* left, float* right) {
    using namespace tarnwick::dsp;
    const F32x4 changes = interleave_low(engine_change, plain_change);  // eL pL eR pR
    low_halves(changes, split).store(left);                             // eL pL sL sR
    high_halves(changes, interleave_low(split, split)).store(right);    // eR pR sR sR
}

}  // namespace

void Engine::Steps::signal_path_stereo(Engine& e, const Upsampled& upsampled, Listened& listened,
                                       Histories& history, const Constants& constants,
                                       std::uint32_t frames, ListenMode listen) {
    using namespace signal_passes;
    using tarnwick::dsp::clamp_symmetric;
    using tarnwick::dsp::svf_tick;
    using tarnwick::dsp::SvfState;
    const SignalCoefficients cf = e.coefficients_;
    const auto filters = FilterCoefficients<F32x4>::of(cf);
    SignalState left = e.channels_[0].signal;
    SignalState right = e.channels_[1].signal;
    SignalFilters<F32x4> lanes;
    for_each_filter(
        [](auto& packed, const auto& l, const auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(l)>, SvfState>) {
                packed = tarnwick::dsp::pack(l, r);
            } else {
                packed.pack(l, r);
            }
        },
        lanes, left, right);
    SignalChunk& chunk = e.chunk_;
    const std::size_t samples = 4 * static_cast<std::size_t>(frames);

    // 1. The split, and the sub's held peak a step behind it.
    {
        auto split = lanes.split.both;
        const auto coefficients = filters.split;
        float value[2] = {left.sub_envelope, right.sub_envelope};
        std::uint64_t hold[2] = {left.hold_counter, right.hold_counter};
        for (std::size_t s = 0; s < samples + 1; ++s) {
            if (s < samples) {
                const float l = upsampled[0][s / 4][s % 4];
                const float r = upsampled[1][s / 4][s % 4];
                split.tick(coefficients, F32x4::of({l, r, l, r})).store(chunk.split[s].data());
            }
            if (s >= 1) {
                const std::size_t n = s - 1;
                for (std::size_t c = 0; c < 2; ++c) {
                    envelope_step(cf, value[c], hold[c], std::fabs(chunk.split[n][c]));
                    chunk.envelope[c][n] = value[c];
                }
            }
        }
        lanes.split.both = split;
        left.sub_envelope = value[0];
        left.hold_counter = hold[0];
        right.sub_envelope = value[1];
        right.hold_counter = hold[1];
    }

    // 2. The room and the clips.
    const F32x4 soft(constants[0].soft);
    for (std::size_t f = 0; f < frames; ++f)
        clip_frame<2>(chunk, constants[f], soft, f);

    // 3. The clip's correction and the two safety passes, both channels of a
    // stage side by side: the correction (lanes 0-1) and the first pass
    // (lanes 2-3) share one register, the first pass two samples behind;
    // the second pass follows two samples behind that. What one stage hands
    // the next is not waited for in the very next step.
    {
        using State = tarnwick::dsp::SvfStateOf<F32x4>;
        // The second pass's lanes 2-3 hold zeros, which stay zeros either way.
        constexpr LaneStages LAST = {2, 2, 2, 2};
        const State& correction = lanes.clip_correction;
        State cascade{low_halves(correction.ic1eq, lanes.safety[0].ic1eq),
                      low_halves(correction.ic2eq, lanes.safety[0].ic2eq)};
        State last = lanes.safety[1];
        const auto highpass = filters.highpass;
        // The cascade's values after steps s - 2 and s - 1 (corrected, after
        // the first pass), and the ceilings of their samples.
        std::array<F32x4, LAG> after_steps{}, ceiling_steps{};
        const F32x4 none(0.0f);
        for (std::size_t s = 0; s < samples + 2 * LAG; ++s) {
            const bool inside = s < samples;
            const F32x4 older = after_steps[0];
            // Sample s in lanes 0-1, s - 2 in lanes 2-3; s - 4 for the last pass.
            const F32x4 ceiling =
                low_halves(F32x4(inside ? constants[s / 4].ceiling : 0.0f), ceiling_steps[0]);
            const F32x4 last_ceiling = high_half(ceiling_steps[0]);
            const F32x4 base =
                low_halves(inside ? F32x4::load_low(chunk.recombined[s].data()) : none, older);
            const F32x4 over = clamp_symmetric(base, ceiling) - base;
            const F32x4 input =
                low_halves(inside ? F32x4::load_low(chunk.clip[s].data()) : none, high_half(over));
            const F32x4 last_base = high_half(older);
            const State cascade_before = cascade, last_before = last;
            const F32x4 after = base + svf_tick(highpass, cascade, input);
            const F32x4 last_after =
                last_base +
                svf_tick(highpass, last, clamp_symmetric(last_base, last_ceiling) - last_base);
            if (s < 2 * LAG || !inside) {
                cascade =
                    keep_where(lanes_with_samples(s, samples, PAIRS), cascade, cascade_before);
                last = keep_where(lanes_with_samples(s, samples, LAST), last, last_before);
            }
            if (s >= 2 * LAG) {
                clamp_symmetric(last_after, last_ceiling)
                    .store_low(chunk.output[s - 2 * LAG].data());
            }
            after_steps[0] = after_steps[1];
            after_steps[1] = after;
            ceiling_steps[0] = ceiling_steps[1];
            ceiling_steps[1] = ceiling;
        }
        lanes.clip_correction = State{low_half(cascade.ic1eq), low_half(cascade.ic2eq)};
        lanes.safety[0] = State{high_half(cascade.ic1eq), high_half(cascade.ic2eq)};
        lanes.safety[1] = last;
    }

    // 4. The meter bands and the listen choice, and the meters a frame
    // behind.
    ChunkMeters meters = ChunkMeters::of(e.meters_, e.mean_square_coefficient_);
    {
        auto change = lanes.change;
        const auto change_coefficients = filters.change;
        const auto bands = [&](std::size_t n) {
            const F32x4 output = F32x4::load_low(chunk.output[n].data());
            const F32x4 recombined = F32x4::load_low(chunk.recombined[n].data());
            const F32x4 plain = F32x4::load_low(chunk.plain[n].data());
            const auto [engine_change, plain_change] =
                change.tick(change_coefficients, output - recombined, plain - recombined);
            const F32x4 split = F32x4::load(chunk.split[n].data());
            meter_records(engine_change, plain_change, split, chunk.meter[n][0].data(),
                          chunk.meter[n][1].data());
            meters.peaks(split, F32x4::load_low(chunk.top_pair[n].data()),
                         F32x4::load_low(chunk.room_pair[n].data()),
                         constants[n / 4].overshoot_floor);
            return listened_signal(listen, output, plain, recombined);
        };
        for (std::size_t f = 0; f < frames; ++f) {
            std::array<F32x4, 4> heard;
            for (std::size_t j = 0; j < 4; ++j)
                heard[j] = bands(4 * f + j);
            if (f > 0) meters.frame_means(chunk, f - 1, 2);
            // The frame's four samples of each channel side by side.
            const F32x4 early = interleave_low(heard[0], heard[1]);  // L0 L1 R0 R1
            const F32x4 late = interleave_low(heard[2], heard[3]);   // L2 L3 R2 R3
            ChunkMeters::frame_outputs(low_halves(early, late), high_halves(early, late), chunk,
                                       listened, history[f], f, 2);
        }
        meters.frame_means(chunk, frames - 1, 2);
        lanes.change = change;
    }
    e.meters_ = meters.finished(2);

    for_each_filter(
        [](const auto& packed, auto& l, auto& r) {
            if constexpr (std::is_same_v<std::decay_t<decltype(l)>, SvfState>) {
                l = tarnwick::dsp::unpack(packed, 0);
                r = tarnwick::dsp::unpack(packed, 1);
            } else {
                packed.unpack(l, r);
            }
        },
        lanes, left, right);
    e.channels_[0].signal = left;
    e.channels_[1].signal = right;
}

}  // namespace ostrel
