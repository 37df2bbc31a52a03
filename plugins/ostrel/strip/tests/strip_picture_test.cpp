// The strip's picture: its height for a strip's width, every pixel drawn,
// the top's clipping hanging from the top and the low end rising from the
// bottom, the newest reading written out, the oldest records left of the
// history at rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ostrel/strip/strip_picture.h"
#include "ostrel/ui/editor_facts.h"
#include "tarnwick/ui/colours.h"

namespace ostrel::strip {
namespace {

namespace colours = tarnwick::ui::colours;
constexpr std::uint32_t WELL = 0xFF000000u | colours::WELL;
constexpr std::uint32_t ACCENT = 0xFF000000u | colours::ACCENT;
constexpr std::uint32_t SUB = 0xFF000000u | ui::SUB_RGB;
constexpr std::uint32_t TEXT = 0xFF000000u | colours::TEXT;

struct Picture {
    std::uint32_t width, height;
    std::vector<std::uint32_t> pixels;

    Picture(std::uint32_t w, std::uint32_t h) : width(w), height(h), pixels(w * h + 7, 0u) {}
    std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
    /// Rows of column x, from `from` downward, in `colour` without a break.
    std::uint32_t run_down(std::uint32_t x, std::uint32_t from, std::uint32_t colour) const {
        std::uint32_t n = 0;
        while (from + n < height && at(x, from + n) == colour)
            ++n;
        return n;
    }
    std::uint32_t run_up(std::uint32_t x, std::uint32_t colour) const {
        std::uint32_t n = 0;
        while (n < height && at(x, height - 1 - n) == colour)
            ++n;
        return n;
    }
    std::size_t count(std::uint32_t colour) const {
        return static_cast<std::size_t>(std::count(pixels.begin(), pixels.end() - 7, colour));
    }
};

Picture draw(const StripHistory& history, std::uint32_t width, std::uint32_t height) {
    Picture p(width, height);
    draw_strip(history, {p.pixels.data(), width, height, width});
    return p;
}

TEST(StripPicture, HeightFollowsTheStripWithinWhatTheHostOffers) {
    struct Case {
        std::uint32_t width, max_height, height;
    };
    for (const Case& c : {Case{80, 200, 40}, Case{130, 30, 30}, Case{20, 100, 16},
                          Case{400, 300, 80}, Case{100, 8, 8}}) {
        EXPECT_EQ(picture_height(c.width, c.max_height), c.height)
            << c.width << " x " << c.max_height;
    }
}

TEST(StripPicture, AtRestEveryPixelIsTheWellOrTheRule) {
    for (const auto& [w, h] : {std::pair{80u, 40u}, std::pair{130u, 64u}, std::pair{300u, 80u}}) {
        const Picture p = draw(StripHistory{}, w, h);
        const std::uint32_t rule = 0xFF000000u | colours::OUTLINE;
        EXPECT_EQ(p.count(WELL) + p.count(rule), std::size_t{w} * h) << w << " x " << h;
        EXPECT_EQ(p.count(rule), w);
        EXPECT_EQ(p.pixels[w * h], 0u) << "drawn past the picture";
    }
}

TEST(StripPicture, TheTopHangsFromTheTopAndTheLowEndRisesFromTheBottom) {
    StripHistory history;
    StripReading clipping;
    clipping.top_clip_db = 6.0f;  // half the top's height
    clipping.low_end_known = true;
    clipping.low_end_change_db = -30.0f;  // half the low end's span
    for (int i = 0; i < 10; ++i)
        (void)history.push(clipping);
    for (const auto& [w, h] : {std::pair{80u, 40u}, std::pair{130u, 64u}}) {
        const Picture p = draw(history, w, h);
        const std::uint32_t top_height =
            static_cast<std::uint32_t>(std::lround(0.62f * static_cast<float>(h)));
        const std::uint32_t low_height = h - top_height - 1;
        const std::uint32_t x = w - 1;  // the newest record
        EXPECT_EQ(p.run_down(x, 0, ACCENT), (top_height + 1) / 2) << w;
        EXPECT_EQ(p.run_up(x, SUB),
                  static_cast<std::uint32_t>(std::lround(0.5f * static_cast<float>(low_height))));
        // Ten records: the eleventh column from the right is at rest.
        EXPECT_EQ(p.at(w - 11, 0), WELL);
        EXPECT_EQ(p.at(w - 11, h - 1), WELL);
        EXPECT_GT(p.count(TEXT), 20u) << "the reading -6.0dB";
    }
}

TEST(StripPicture, NoSubDrawsNoLowEndAndNoClipDrawsNoReading) {
    StripHistory history;
    StripReading quiet;
    quiet.low_end_change_db = 0.0f;  // not known: no sub
    (void)history.push(quiet);
    const Picture p = draw(history, 100, 50);
    EXPECT_EQ(p.count(SUB), 0u);
    EXPECT_EQ(p.count(ACCENT), 0u);
    EXPECT_EQ(p.count(TEXT), 0u);
}

TEST(StripPicture, AStripWiderThanTheHistoryShowsRestAtItsLeft) {
    StripHistory history;
    StripReading loud;
    loud.top_clip_db = 30.0f;
    for (std::size_t i = 0; i < StripHistory::LENGTH; ++i)
        (void)history.push(loud);
    const std::uint32_t w = StripHistory::LENGTH + 20;
    const Picture p = draw(history, w, 60);
    EXPECT_EQ(p.at(19, 0), WELL);
    EXPECT_EQ(p.at(20, 30), ACCENT);  // the oldest record, most of the height
}

}  // namespace
}  // namespace ostrel::strip
