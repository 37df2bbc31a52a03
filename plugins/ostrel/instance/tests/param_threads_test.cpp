// A parameter's value written from two threads while a third reads it: every
// read's forms (plain and normalized) belong to one write, never half of one
// and half of another. Built and run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "plugin_params.h"

namespace ostrel {
namespace {

TEST(ParamThreads, AReaderNeverSeesHalfAWrite) {
    Param split(PARAMS[SPLIT]);  // skewed: the two forms are far from each other
    // The editor sets normalized values (its gestures), the host plain ones
    // (a port, a loaded project), each from its own list.
    const std::vector<double> editor_values{0.05, 0.3, 0.55, 0.8, 0.95};
    const std::vector<double> host_values{45.0, 100.0, 180.0, 260.0, 299.0};
    std::vector<Param::Value> whole;  // what a read may see
    whole.push_back(split.unmodulated());
    for (double n : editor_values) {
        Param p(PARAMS[SPLIT]);
        p.set_normalized(n);
        whole.push_back(p.unmodulated());
    }
    for (double plain : host_values) {
        Param p(PARAMS[SPLIT]);
        p.set_plain(plain);
        whole.push_back(p.unmodulated());
    }
    constexpr int WRITES = 100000;
    std::atomic<int> writers_done{0};
    std::atomic<bool> reading{false};
    const auto write = [&](const auto& set, const std::vector<double>& values) {
        while (!reading.load()) {  // the writes start once the reader reads
        }
        for (int i = 0; i < WRITES; ++i)
            set(values[static_cast<std::size_t>(i) % values.size()]);
        writers_done.fetch_add(1);
    };
    std::thread editor(
        write, [&](double n) { split.set_normalized(n); }, editor_values);
    std::thread host(
        write, [&](double plain) { split.set_plain(plain); }, host_values);
    long reads = 0, torn = 0;
    reading.store(true);
    do {
        const Param::Value v = split.unmodulated();
        const bool known = std::any_of(whole.begin(), whole.end(), [&](const Param::Value& w) {
            return w.plain == v.plain && w.normalized == v.normalized;
        });
        torn += known ? 0 : 1;
        // Unmodulated, the value the audio thread reads is the plain form.
        const float audio = split.plain();
        torn += std::any_of(whole.begin(), whole.end(),
                            [&](const Param::Value& w) { return w.plain == audio; })
                    ? 0
                    : 1;
        ++reads;
    } while (writers_done.load() < 2);
    editor.join();
    host.join();
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_GT(reads, 0);
}

}  // namespace
}  // namespace ostrel
