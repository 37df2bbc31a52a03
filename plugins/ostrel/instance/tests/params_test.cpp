#include "plugin_params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

TEST(Params, HostIdsFollowTheHashRule) {
    PluginParams p;
    // h = h * 31 + byte, wrapping, then bit 31 cleared.
    std::uint64_t h = 0;
    for (char c : std::string("drive"))
        h = (h * 31 + static_cast<unsigned char>(c)) & 0xffffffffu;
    EXPECT_EQ(p[DRIVE].host_id(), static_cast<std::uint32_t>(h & 0x7fffffffu));
    const std::uint32_t ids[] = {p[DRIVE].host_id(), p[CEILING].host_id(), p[SPLIT].host_id(),
                                 p[HOLD].host_id(),  p[SOFT].host_id(),    p[BYPASS].host_id()};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_LT(ids[i], 0x80000000u);
        EXPECT_EQ(p.index_of(ids[i]), i);
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_NE(ids[i], ids[j]);
    }
}

TEST(Params, ModulationOffsetsTheNormalizedValue) {
    PluginParams p;
    p[DRIVE].set_normalized(0.5);
    EXPECT_EQ(p[DRIVE].plain(), 12.0f);
    p[DRIVE].set_modulation(0.25);
    EXPECT_EQ(p[DRIVE].plain(), 18.0f);
    EXPECT_EQ(p[DRIVE].unmodulated_plain(), 12.0f);
    p[DRIVE].set_modulation(0.9);
    EXPECT_EQ(p[DRIVE].plain(), 24.0f);
    p[DRIVE].set_modulation(0.0);
    EXPECT_EQ(p[DRIVE].plain(), 12.0f);

    p[BYPASS].set_modulation(0.6);
    EXPECT_TRUE(p[BYPASS].is_on());
    EXPECT_EQ(p[BYPASS].unmodulated_plain(), 0.0f);

    // The host resetting Ceiling to its reported default lands on -0.3 exactly.
    p[CEILING].set_normalized(to_normalized(PARAMS[CEILING], -0.3f));
    EXPECT_EQ(p[CEILING].plain(), -0.3f);
    EXPECT_EQ(p[SPLIT].plain(), 120.0f);
}

}  // namespace
}  // namespace ostrel
