// Hosts that break the rules, met the same way by both built formats: null
// output buffers, blocks longer than the activation allowed, non-finite
// automation, a second activation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "clap_loader.h"
#include "e2e_support.h"
#include "e2e_vst3_support.h"
#include "vst3_loader.h"

namespace ostrel::e2e {
namespace {

using tarnwick::host::HostedVst3;

/// A loud stereo program: a sub under a bright top.
Channels program(std::size_t frames) {
    Channels out(2, std::vector<float>(frames));
    for (std::size_t n = 0; n < frames; ++n) {
        // The result depends only on n, so two instances can be fed identical input. The channels
        // share the low sine but differ in the frequency and sign of the upper one, so swapped or
        // mixed channels change the output. Peaks can reach 0.8 + 0.6 = 1.4, beyond full scale.
        const auto t = static_cast<double>(n);
        out[0][n] = static_cast<float>(0.8 * std::sin(0.0065 * t) + 0.6 * std::sin(0.41 * t));
        out[1][n] = static_cast<float>(0.8 * std::sin(0.0065 * t) - 0.6 * std::sin(0.37 * t));
    }
    return out;
}

/// Either built format behind one small surface, so each fault is checked
/// once for both.
class Hosted {
  public:
    // Virtual because hosted() hands out the derived objects as unique_ptr<Hosted>, which deletes
    // them through this base.
    virtual ~Hosted() = default;
    virtual bool activate(std::uint32_t max_frames) = 0;
    /// One block; true when the plug-in accepted it.
    virtual bool process(Channels& in, Channels& out, std::uint32_t frames, bool in_place) = 0;
    /// A block whose output channel array (or one channel) is null.
    virtual bool process_null_output(Channels& in, int null_channel) = 0;
    /// Queues points for a parameter (a CLAP host sends them as events in
    /// order, a VST3 host as one queue).
    virtual void queue(const char* name, const std::vector<double>& points) = 0;
    virtual double value(const char* name) = 0;
    /// What the plug-in logged since the last call (CLAP: the host's log
    /// after the main-thread callback; VST3: the error output until a
    /// main-thread call such as a deactivation).
    virtual std::string take_log() = 0;
    virtual const char* name() const = 0;

    /// Renders `in` in blocks of `block` frames.
    Channels render(const Channels& in, std::uint32_t block, bool in_place = false) {
        // The length of `in` must be a multiple of `block`, since each pass reads and writes a
        // whole block: 8192 frames at 1024 make 8 passes.
        Channels out(2, std::vector<float>(in[0].size()));
        for (std::size_t at = 0; at < in[0].size(); at += block) {
            // Fresh copies for each block: an in-place call overwrites bin, and the caller's `in`
            // must stay intact for the next instance rendered from it.
            Channels bin(2), bout(2, std::vector<float>(block));
            for (std::size_t c = 0; c < 2; ++c)
                bin[c].assign(in[c].begin() + static_cast<std::ptrdiff_t>(at),
                              in[c].begin() + static_cast<std::ptrdiff_t>(at + block));
            // EXPECT rather than ASSERT, because gtest's fatal assertions need a function
            // returning void. A refused block is reported, and whatever bout holds is still copied
            // to the result.
            EXPECT_TRUE(process(bin, bout, block, in_place)) << name();
            for (std::size_t c = 0; c < 2; ++c)
                std::copy(bout[c].begin(), bout[c].end(),
                          out[c].begin() + static_cast<std::ptrdiff_t>(at));
        }
        return out;
    }
};

class HostedClap final : public Hosted {
  public:
    HostedClap() : p_(make_plugin()) {}
    bool activate(std::uint32_t max_frames) override {
        // Processing is started only if activation succeeded, so false means that either step was
        // refused.
        return p_->activate(48000.0, 1, max_frames) && p_->start_processing();
    }
    bool process(Channels& in, Channels& out, std::uint32_t frames, bool in_place) override {
        return p_->process(in, out, frames, in_place) != CLAP_PROCESS_ERROR;
    }
    bool process_null_output(Channels& in, int null_channel) override {
        float* ins[2] = {in[0].data(), in[1].data()};
        // The outputs alias the inputs, so a test can see in `in` what the plug-in did with the
        // channel it could still write.
        float* outs[2] = {in[0].data(), in[1].data()};
        // null_channel is 0 or 1 for a single null channel, or -1 for a null array; the check
        // keeps -1 from being used as an index.
        if (null_channel >= 0) outs[null_channel] = nullptr;
        clap_audio_buffer_t bin{ins, nullptr, 2, 0, 0};
        // The channel count stays 2 even when the array is null, so the buffer still claims
        // channels it can't deliver.
        clap_audio_buffer_t bout{null_channel < 0 ? nullptr : outs, nullptr, 2, 0, 0};
        return p_->process_raw(one_bus_block(
                   bin, bout, static_cast<std::uint32_t>(in[0].size()))) != CLAP_PROCESS_ERROR;
    }
    void queue(const char* name, const std::vector<double>& points) override {
        // Each value becomes an event of its own, in the order given. The name must exist, as the
        // result of find_param is dereferenced unchecked.
        for (double v : points)
            p_->queue({*p_->find_param(name), v});
    }
    double value(const char* name) override {
        // The result of get_value is ignored, so -1 comes back if the call leaves v unwritten.
        double v = -1.0;
        params_of(*p_).get_value(p_->plugin(), *p_->find_param(name), &v);
        return v;
    }
    std::string take_log() override {
        // Must run before the log is read, otherwise messages the plug-in holds back for the main
        // thread would be missed.
        p_->run_main_thread_callback();
        std::string all;
        for (const std::string& line : p_->log)
            all += line + "\n";
        // Emptied so that the next call returns newer lines only, which lets a test check that a
        // later block logged nothing.
        p_->log.clear();
        return all;
    }
    const char* name() const override { return "CLAP"; }
    tarnwick::host::HostedPlugin& plugin() { return *p_; }

  private:
    std::unique_ptr<tarnwick::host::HostedPlugin> p_;
};

class HostedVst3Plugin final : public Hosted {
  public:
    HostedVst3Plugin() : p_(make_vst3()) {}
    bool activate(std::uint32_t max_frames) override {
        // Kept for take_log(), which has to activate again with the same block limit.
        max_frames_ = max_frames;
        return p_->activate(48000.0, max_frames);
    }
    bool process(Channels& in, Channels& out, std::uint32_t frames, bool in_place) override {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        const v3_result r = p_->process_buffers(ins, 2, in_place ? ins : outs, 2, frames);
        // In place the plug-in wrote into the input's buffers, so the result is copied to `out`,
        // where render() looks for it.
        if (in_place) out = in;
        return r == V3_OK;
    }
    bool process_null_output(Channels& in, int null_channel) override {
        float* ins[2] = {in[0].data(), in[1].data()};
        float* outs[2] = {in[0].data(), in[1].data()};
        if (null_channel >= 0) outs[null_channel] = nullptr;
        return p_->process_buffers(ins, 2, null_channel < 0 ? nullptr : outs, 2,
                                   static_cast<std::uint32_t>(in[0].size())) == V3_OK;
    }
    void queue(const char* name, const std::vector<double>& points) override {
        std::vector<std::pair<std::int32_t, double>> at;
        // Points are spaced 10 frames apart: {0.2, nan, -inf} lands at offsets 0, 10 and 20 of one
        // queue.
        for (std::size_t i = 0; i < points.size(); ++i)
            at.emplace_back(static_cast<std::int32_t>(i * 10), points[i]);
        p_->queue_points(*p_->find_param(name), at);
    }
    double value(const char* name) override { return p_->normalized(*p_->find_param(name)); }
    std::string take_log() override {
        // A deactivation is a main-thread call: the plug-in writes its faults there.
        testing::internal::CaptureStderr();
        p_->deactivate();
        const std::string out = testing::internal::GetCapturedStderr();
        // Leaves the plug-in active again so the caller can go on processing. Capturing has ended
        // by now, so what this activation prints is not part of the returned log.
        p_->activate(48000.0, max_frames_);
        return out;
    }
    const char* name() const override { return "VST3"; }

  private:
    std::unique_ptr<HostedVst3> p_;
    std::uint32_t max_frames_ = 512;
};

std::unique_ptr<Hosted> hosted(bool vst3) {
    if (vst3) return std::make_unique<HostedVst3Plugin>();
    return std::make_unique<HostedClap>();
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(HostFaults, NullOutputBuffersAreRefusedAndLoggedOnce) {
    for (bool vst3 : {false, true}) {
        for (int null_channel : {-1, 0, 1}) {  // the whole array, or one channel
            auto p = hosted(vst3);
            ASSERT_TRUE(p->activate(512));
            Channels in = program(512);
            EXPECT_FALSE(p->process_null_output(in, null_channel)) << p->name();
            // In place: the channel that can be written is silenced, not left
            // playing the input.
            if (null_channel >= 0) {
                // 1 - null_channel picks the channel that kept its buffer: 1 when 0 is null, 0
                // when 1 is null.
                const std::vector<float>& other = in[1 - static_cast<std::size_t>(null_channel)];
                EXPECT_EQ(other, std::vector<float>(512, 0.0f)) << p->name() << " " << null_channel;
            }
            in = program(512);
            // The second refusal gets a fresh program, as the first call silenced the old one. Two
            // refused blocks must leave a single log line.
            EXPECT_FALSE(p->process_null_output(in, null_channel)) << p->name();
            EXPECT_EQ(count_of(p->take_log(), "null output buffer"), 1u)
                << p->name() << " " << null_channel;
            // A host that then hands proper buffers is served as usual.
            Channels out(2, std::vector<float>(512));
            EXPECT_TRUE(p->process(in, out, 512, false)) << p->name();
            EXPECT_EQ(p->take_log(), "") << p->name();
        }
    }
}

TEST(HostFaults, ABlockBeforeActivationIsSilencedInPlace) {
    HostedClap p;
    Channels in = program(512);
    // Input and output use the same pointers, so silencing the output must also clear `in`.
    // activate() is deliberately not called on this instance.
    float* channels[2] = {in[0].data(), in[1].data()};
    clap_audio_buffer_t bin{channels, nullptr, 2, 0, 0};
    clap_audio_buffer_t bout{channels, nullptr, 2, 0, 0};
    EXPECT_EQ(p.plugin().process_raw(one_bus_block(bin, bout, 512)), CLAP_PROCESS_ERROR);
    for (const std::vector<float>& channel : in)
        EXPECT_EQ(channel, std::vector<float>(512, 0.0f));
    EXPECT_EQ(count_of(p.take_log(), "not active"), 1u);
}

TEST(HostFaults, ALongerBlockThanActivatedSoundsLikeLegalBlocks) {
    const Channels in = program(8192);
    for (bool vst3 : {false, true}) {
        for (bool in_place : {false, true}) {
            auto legal = hosted(vst3);
            auto faulty = hosted(vst3);
            for (Hosted* p : {legal.get(), faulty.get()}) {
                p->queue("Drive", {0.5});
                ASSERT_TRUE(p->activate(256));
            }
            // Both instances were activated for 256 frames. This one gets 32 blocks of 256, the
            // other 8 blocks of 1024, each four times the limit; the output must match bit for
            // bit.
            const Channels expected = legal->render(in, 256, in_place);
            const Channels got = faulty->render(in, 1024, in_place);
            EXPECT_TRUE(same_bits(got, expected)) << faulty->name() << " in place " << in_place;
            // Eight overlong blocks, yet one message.
            EXPECT_EQ(count_of(faulty->take_log(), "more frames"), 1u) << faulty->name();
            EXPECT_EQ(legal->take_log(), "") << legal->name();
        }
    }
}

TEST(HostFaults, ALongBlockInOverlappingBuffersIsSilencedNotGarbled) {
    HostedClap p;
    ASSERT_TRUE(p.activate(256));
    std::vector<float> memory(2 * 1024 + 16, 0.5f);
    // Each output starts 16 samples after its input. Splitting the block into runs of 256 would go
    // wrong: the first run writes memory 16 to 271, while the second reads from 256 on and would
    // find 16 samples already overwritten. The two channels don't touch each other, as output 0
    // ends at 1015 and input 1 starts at 1024.
    float* ins[2] = {memory.data(), memory.data() + 1024};
    float* outs[2] = {memory.data() + 16, memory.data() + 1024 + 16};
    clap_audio_buffer_t bin{ins, nullptr, 2, 0, 0};
    clap_audio_buffer_t bout{outs, nullptr, 2, 0, 0};
    EXPECT_EQ(p.plugin().process_raw(one_bus_block(bin, bout, 1000)), CLAP_PROCESS_ERROR);
    for (int c = 0; c < 2; ++c) {
        for (std::size_t n = 0; n < 1000; ++n)
            ASSERT_EQ(outs[c][n], 0.0f) << c << ":" << n;
    }
    EXPECT_EQ(count_of(p.take_log(), "overlap"), 1u);
}

TEST(HostFaults, NonFiniteAutomationIsIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::vector<double> points;
        double expected;  ///< Ceiling afterwards (it starts at 0.7)
    };
    // The expected value is the last finite point, or the initial 0.7 when there is none. Infinity
    // counts as ignored, not as clamped to an end of the range: {0.9, inf} stays at 0.9.
    const Case cases[] = {
        {{nan}, 0.7},      {{0.9, nan}, 0.9}, {{nan, 0.9}, 0.9},
        {{0.9, inf}, 0.9}, {{-inf}, 0.7},     {{0.2, nan, -inf}, 0.2},
    };
    const Channels in = program(1024);
    for (bool vst3 : {false, true}) {
        for (const Case& c : cases) {
            auto damaged = hosted(vst3);
            auto clean = hosted(vst3);
            for (Hosted* p : {damaged.get(), clean.get()}) {
                p->queue("Ceiling", {0.7});
                ASSERT_TRUE(p->activate(512));
                // Gives both instances the same history at 0.7 before the points arrive, so a
                // later difference can only come from those points.
                p->render(in, 512);
            }
            damaged->queue("Ceiling", c.points);
            // One finite point stands for the whole damaged list. With VST3, {nan, 0.9} puts 0.9
            // at offset 10 but here it sits at offset 0, so the bit comparison also requires that
            // this shift doesn't alter the sound.
            clean->queue("Ceiling", {c.expected});
            EXPECT_TRUE(same_bits(damaged->render(in, 512), clean->render(in, 512)))
                << damaged->name() << " " << c.points.size();
            // Compared as float, so differences below float precision don't fail the test.
            EXPECT_EQ(static_cast<float>(damaged->value("Ceiling")),
                      static_cast<float>(clean->value("Ceiling")))
                << damaged->name();
        }
    }
}

TEST(HostFaults, ClapModulationThatIsNotFiniteIsIgnored) {
    const Channels in = program(1024);
    for (double bad :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        HostedClap damaged, clean;
        for (HostedClap* p : {&damaged, &clean}) {
            // Both start from a valid modulation of 0.25. If the bad value replaced or reset it,
            // the two renders would differ.
            p->plugin().queue({*p->plugin().find_param("Drive"), 0.25, true});
            ASSERT_TRUE(p->activate(512));
        }
        damaged.plugin().queue({*damaged.plugin().find_param("Drive"), bad, true});
        EXPECT_TRUE(same_bits(damaged.render(in, 512), clean.render(in, 512))) << bad;
    }
}

TEST(HostFaults, ClapActivatedAgainWithTheSameConfigurationStaysActive) {
    HostedClap p;
    auto& clap = p.plugin();
    ASSERT_TRUE(clap.activate(48000.0, 32, 512));
    // Calls the plug-in's own function directly with identical arguments. All three repeats must
    // succeed, but only one line is logged.
    for (int again = 0; again < 3; ++again)
        EXPECT_TRUE(clap.plugin()->activate(clap.plugin(), 48000.0, 32, 512));
    EXPECT_EQ(count_of(p.take_log(), "already active"), 1u);
    // Another configuration is refused, and said each time.
    EXPECT_FALSE(clap.plugin()->activate(clap.plugin(), 44100.0, 32, 512));
    // The first refused call changes only the sample rate, this one only the maximum block length;
    // each adds its own log line.
    EXPECT_FALSE(clap.plugin()->activate(clap.plugin(), 48000.0, 32, 1024));
    EXPECT_EQ(count_of(p.take_log(), "another configuration"), 2u);
    // The refused calls must leave the first activation in force: the latency is still reported,
    // and processing can start and take a full block of 512.
    EXPECT_EQ(clap.latency(), 37u);
    ASSERT_TRUE(clap.start_processing());
    Channels in = program(512), out = in;
    EXPECT_TRUE(p.process(in, out, 512, false));
}

}  // namespace
}  // namespace ostrel::e2e
