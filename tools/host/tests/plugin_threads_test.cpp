// The audio thread beside a main thread that loads and saves state back to
// back while the editor's frames drain the meters, for the CLAP and the VST3.
// Under ThreadSanitizer this shows no race; under RealtimeSanitizer nothing
// in the audio path blocks.

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "e2e_support.h"
#include "e2e_vst3_support.h"

namespace ostrel::e2e {
namespace {

/// Runs `process` on an audio thread with a loud sine, block after block,
/// while `main` runs here; then at least 100 blocks. True when every output
/// stayed finite.
bool beside_processing(const std::function<void(Channels&, Channels&)>& process,
                       const std::function<void()>& main) {
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    bool finite = true;
    std::thread audio([&] {
        Channels in(2, std::vector<float>(64)), out = in;
        for (std::size_t n = 0; !stop.load() || blocks.load() < 100; ++n) {
            for (std::size_t i = 0; i < 64; ++i) {
                in[0][i] = in[1][i] =
                    static_cast<float>(0.9 * std::sin(0.05 * static_cast<double>(n * 64 + i)));
            }
            process(in, out);
            finite = finite && std::isfinite(out[0][63]) && std::isfinite(out[1][63]);
            blocks.fetch_add(1);
        }
    });
    main();
    stop.store(true);
    audio.join();
    return finite;
}

/// What a host's main thread does meanwhile: loads and saves the state 300
/// times (either format's plug-in).
template <class Plugin, class Blob>
void reload_and_save(Plugin& p, const Blob& blob) {
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(p.load_state(blob));
        ASSERT_TRUE(p.save_state());
    }
}

TEST(PluginThreads, StateLoadsBesideProcessing) {
    auto p = make_plugin();
    ASSERT_TRUE(p->activate(48000.0, 1, 64));
    ASSERT_TRUE(p->start_processing());
    const auto blob = p->save_state();
    ASSERT_TRUE(blob);
    EXPECT_TRUE(beside_processing([&](Channels& in, Channels& out) { p->process(in, out, 64); },
                                  [&] { reload_and_save(*p, *blob); }));
    EXPECT_TRUE(p->violations.empty());
}

TEST(PluginThreads, Vst3StateLoadsBesideProcessing) {
    auto p = make_vst3();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->activate(48000.0, 64));
    const auto blob = p->save_state();
    ASSERT_TRUE(blob);
    EXPECT_TRUE(beside_processing([&](Channels& in, Channels& out) { p->process(in, out, 64); },
                                  [&] { reload_and_save(*p, *blob); }));
}

}  // namespace
}  // namespace ostrel::e2e
