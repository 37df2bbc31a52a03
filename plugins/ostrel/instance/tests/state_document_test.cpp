#include <gtest/gtest.h>

#include <string>

#include "ostrel/core/number_text.h"
#include "persisted_state.h"

namespace ostrel {
namespace {

const std::string kNewInstance =
    R"({"version":"0.1.0","params":{"bypass":{"bool":false},"ceiling":{"f32":-0.3},)"
    R"("drive":{"f32":0.0},"hold":{"f32":60.0},"soft":{"f32":0.0},"split":{"f32":120.0}},)"
    R"("fields":{"editor":"{\"size\":[980,640]}"}})";

TEST(StateDocument, NewInstanceIsByteExact) {
    PluginParams p;
    const std::string doc = write_state_document(p);
    EXPECT_EQ(doc, kNewInstance);
}

TEST(StateDocument, ChangedValuesTakeTheirSortedPlaces) {
    PluginParams p;
    p[DRIVE].set_normalized(12.5 / 24.0);
    p[BYPASS].set_normalized(1.0);
    p[DRIVE].set_modulation(0.2);  // modulation is never saved
    p.editor_state.set_size({1200, 800});
    const std::string doc = write_state_document(p);
    EXPECT_NE(doc.find(R"("bypass":{"bool":true},"ceiling")"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("drive":{"f32":12.5},"hold")"), std::string::npos) << doc;
    EXPECT_NE(doc.find(R"("{\"size\":[1200,800]}")"), std::string::npos) << doc;
}

TEST(StateDocument, JsonFloatForms) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"},           {-0.3f, "-0.3"},         {60.0f, "60.0"},     {120.0f, "120.0"},
        {12.5f, "12.5"},         {0.000001f, "0.000001"}, {2.4e-7f, "2.4e-7"}, {1e20f, "1e20"},
        {123456.5f, "123456.5"}, {-12.0f, "-12.0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(json_float(value), text) << text;
    EXPECT_EQ(json_float(std::numeric_limits<float>::infinity()), "null");
}

struct LoadCase {
    const char* what;
    std::string document;
    bool accepted;
};

TEST(StateDocument, LoadRules) {
    const LoadCase cases[] = {
        {"no version", R"({"params":{"drive":{"f32":6.0}},"fields":{}})", true},
        {"white space", " { \"params\" : { \"drive\" : { \"f32\" : 6 } } , \"fields\" : { } } ",
         true},
        {"no fields", R"({"params":{"drive":{"f32":6.0}}})", false},
        {"no params", R"({"fields":{}})", false},
        {"f64 tag", R"({"params":{"drive":{"f64":6.0}},"fields":{}})", false},
        {"two tags", R"({"params":{"drive":{"f32":6.0,"bool":true}},"fields":{}})", false},
        {"f32 string", R"({"params":{"drive":{"f32":"6"}},"fields":{}})", false},
        {"trailing text", R"({"params":{},"fields":{}} x)", false},
        {"not json", "drive=6", false},
        {"field not a string", R"({"params":{},"fields":{"editor":{"size":[1,2]}}})", false},
    };
    for (const LoadCase& c : cases) {
        PluginParams p;
        p[SOFT].set_normalized(0.5);
        const bool ok = load_state_document(c.document, p);
        EXPECT_EQ(ok, c.accepted) << c.what;
        EXPECT_EQ(p[DRIVE].unmodulated_plain(), c.accepted ? 6.0f : 0.0f) << c.what;
        EXPECT_EQ(p[SOFT].plain(), 50.0f) << c.what;  // absent members keep their value
    }
}

TEST(StateDocument, SkipsWhatDoesNotFit) {
    PluginParams p;
    const std::string doc =
        R"({"params":{"soft":{"bool":true},"unknown":{"f32":1.0},"drive":{"f32":3.5},)"
        R"("hold":{"f32":null},"split":{"i32":7},"ceiling":{"string":"x"},"bypass":{"bool":true}},)"
        R"("fields":{"editor":"{\"size\":[1,2,3]}","other":"x"}})";
    ASSERT_TRUE(load_state_document(doc, p));
    EXPECT_EQ(p[DRIVE].plain(), 3.5f);
    EXPECT_TRUE(p[BYPASS].is_on());
    EXPECT_EQ(p[SOFT].plain(), 0.0f);
    EXPECT_EQ(p[HOLD].plain(), 60.0f);
    EXPECT_EQ(p[SPLIT].plain(), 120.0f);
    EXPECT_EQ(p.editor_state.size().width, 980u);

    ASSERT_TRUE(load_state_document(R"({"params":{},"fields":{"editor":"{}"}})", p));
    EXPECT_EQ(p.editor_state.size().width, 980u);
    ASSERT_TRUE(
        load_state_document(R"({"params":{},"fields":{"editor":"{\"size\":[1000,700]}"}})", p));
    EXPECT_EQ(p.editor_state.size().width, 1000u);
    EXPECT_EQ(p.editor_state.size().height, 700u);
}

TEST(StateDocument, OutOfRangeValuesAreClampedIntoTheRange) {
    PluginParams p;
    ASSERT_TRUE(load_state_document(
        R"({"params":{"drive":{"f32":99.0},"ceiling":{"f32":-40},"split":{"f32":1e30}},"fields":{}})",
        p));
    EXPECT_EQ(p[DRIVE].plain(), 24.0f);
    EXPECT_EQ(p[CEILING].plain(), -12.0f);
    EXPECT_EQ(p[SPLIT].plain(), 300.0f);
    EXPECT_TRUE(validate(p.settings()).ok());
}

TEST(StateDocument, RoundTripKeepsEveryFloatExactly) {
    PluginParams a;
    a[DRIVE].set_normalized(0.123456789);
    a[CEILING].set_normalized(0.3333);
    a[SPLIT].set_normalized(0.7777);
    a[HOLD].set_normalized(0.0001);
    a[SOFT].set_normalized(0.999);
    PluginParams b;
    ASSERT_TRUE(load_state_document(write_state_document(a), b));
    for (std::size_t i = 0; i < SOFT + 1; ++i) {
        EXPECT_EQ(a[i].plain(), b[i].plain()) << i;
    }
    EXPECT_EQ(write_state_document(a), write_state_document(b));
}

}  // namespace
}  // namespace ostrel

namespace ostrel {
namespace {

TEST(NumberText, ParseFloatEdges) {
    EXPECT_EQ(parse_float("1e-45"), 1e-45f);
    EXPECT_EQ(parse_float("-1e-60"), -0.0f);
    EXPECT_EQ(parse_float("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_float("-1e999"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(parse_float("0.3"), 0.3f);
    EXPECT_EQ(parse_float("+2.5"), 2.5f);
    EXPECT_FALSE(parse_float("+-2"));
    EXPECT_FALSE(parse_float("2 "));
    EXPECT_FALSE(parse_float("0x10"));
}

}  // namespace
}  // namespace ostrel
