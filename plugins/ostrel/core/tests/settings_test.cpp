#include "ostrel/core/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ostrel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* what;
    Settings settings;
    const char* error;  // null: accepted
};

TEST(Settings, ValidationTable) {
    const Case cases[] = {
        {"defaults", {}, nullptr},
        {"all low ends", {0.0f, -12.0f, 40.0f, 10.0f, 0.0f, true}, nullptr},
        {"all high ends", {24.0f, 0.0f, 300.0f, 300.0f, 100.0f, false}, nullptr},
        {"ceiling just below",
         {0.0f, -12.0001f, 120.0f, 60.0f, 0.0f, false},
         errors::SETTING_OUT_OF_RANGE},
        {"drive above", {24.01f, -0.3f, 120.0f, 60.0f, 0.0f, false}, errors::SETTING_OUT_OF_RANGE},
        {"split below", {0.0f, -0.3f, 39.9f, 60.0f, 0.0f, false}, errors::SETTING_OUT_OF_RANGE},
        {"hold above", {0.0f, -0.3f, 120.0f, 300.5f, 0.0f, false}, errors::SETTING_OUT_OF_RANGE},
        {"soft negative", {0.0f, -0.3f, 120.0f, 60.0f, -0.1f, false}, errors::SETTING_OUT_OF_RANGE},
        {"NaN soft beats bad drive",
         {99.0f, -0.3f, 120.0f, 60.0f, kNaN, false},
         errors::NON_FINITE_SETTING},
        {"infinite hold", {0.0f, -0.3f, 120.0f, kInf, 0.0f, false}, errors::NON_FINITE_SETTING},
        {"negative infinite drive",
         {-kInf, -0.3f, 120.0f, 60.0f, 0.0f, false},
         errors::NON_FINITE_SETTING},
    };
    for (const Case& c : cases) {
        const Status status = validate(c.settings);
        if (c.error == nullptr) {
            EXPECT_TRUE(status.ok()) << c.what << ": " << status.error();
        } else {
            ASSERT_FALSE(status.ok()) << c.what;
            EXPECT_STREQ(status.error(), c.error) << c.what;
        }
    }
}

}  // namespace
}  // namespace ostrel
