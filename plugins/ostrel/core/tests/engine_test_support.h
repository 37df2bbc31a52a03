#pragma once

// Helpers shared by the engine tests: signal generators and a runner.

#include <cmath>
#include <numbers>
#include <vector>

#include "ostrel/core/engine.h"
#include "tarnwick/dsp/flush_to_zero.h"

namespace ostrel::test {

inline Engine make_engine(float rate = 48000.0f, std::uint64_t channels = 2,
                          const Settings& settings = Settings{}) {
    Result<Engine> created = Engine::create(rate, channels);
    Engine engine = std::move(created).value();
    (void)engine.apply_settings(settings);
    (void)engine.reset();
    return engine;
}

inline std::vector<float> sine(double freq, double amplitude, std::size_t frames,
                               float rate = 48000.0f) {
    std::vector<float> out(frames);
    const double w = 2.0 * std::numbers::pi * freq / static_cast<double>(rate);
    for (std::size_t n = 0; n < frames; ++n) {
        out[n] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(n)));
    }
    return out;
}

inline std::vector<float> add(std::vector<float> a, const std::vector<float>& b) {
    for (std::size_t n = 0; n < a.size(); ++n)
        a[n] += b[n];
    return a;
}

/// Runs both channels through the engine with flush-to-zero on.
inline std::vector<StereoFrame> run(Engine& engine, const std::vector<float>& left,
                                    const std::vector<float>& right,
                                    ListenMode listen = ListenMode::Normal) {
    tarnwick::dsp::ScopedFlushToZero ftz;
    std::vector<StereoFrame> out;
    out.reserve(left.size());
    for (std::size_t n = 0; n < left.size(); ++n) {
        out.push_back(engine.process_frame({left[n], right[n]}, listen));
    }
    return out;
}

inline std::vector<StereoFrame> run(Engine& engine, const std::vector<float>& both,
                                    ListenMode listen = ListenMode::Normal) {
    return run(engine, both, both, listen);
}

/// Largest |value| of one channel over frames [from, end).
inline float peak(const std::vector<StereoFrame>& frames, std::size_t channel,
                  std::size_t from = 0) {
    float p = 0.0f;
    for (std::size_t n = from; n < frames.size(); ++n)
        p = std::max(p, std::fabs(frames[n][channel]));
    return p;
}

inline MeterSnapshot snapshot(Engine& engine) {
    MeterSnapshot s{};
    engine.take_snapshot(s);
    return s;
}

}  // namespace ostrel::test
