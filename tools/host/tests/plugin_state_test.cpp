// The saved state through the built plug-in and the host's streams.

#include <clocale>
#include <cstring>
#include <string>

#include "e2e_support.h"

namespace ostrel::e2e {
namespace {

double value_of(const tarnwick::host::HostedPlugin& p, const char* name) {
    double v = -1.0;
    params_of(p).get_value(p.plugin(), *p.find_param(name), &v);
    return v;
}

TEST(PluginState, NewInstanceSavesTheFixedBlob) {
    auto p = make_plugin();
    const auto blob = p->save_state();
    ASSERT_TRUE(blob);
    // What every project of a new instance holds, to the byte: the length
    // (201, C9) in 8 little-endian bytes, then the document.
    const std::string document =
        R"({"version":"0.1.0","params":{"bypass":{"bool":false},"ceiling":{"f32":-0.3},)"
        R"("drive":{"f32":0.0},"hold":{"f32":60.0},"soft":{"f32":0.0},"split":{"f32":120.0}},)"
        R"("fields":{"editor":"{\"size\":[980,640]}"}})";
    ASSERT_EQ(blob->size(), 8 + document.size());
    const std::vector<std::uint8_t> prefix{0xC9, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), blob->begin()));
    EXPECT_EQ(std::string(blob->begin() + 8, blob->end()), document);
    // A host that takes one byte per call gets the same bytes.
    EXPECT_EQ(p->save_state(1), blob);
}

TEST(PluginState, LoadWhileNeverActivatedAppliesValues) {
    auto source = make_plugin();
    set_param(*source, "Drive", 12.5 / 24.0);
    set_param(*source, "Bypass", 1.0);
    const auto blob = source->save_state();
    ASSERT_TRUE(blob);
    const std::string doc(blob->begin() + 8, blob->end());
    EXPECT_NE(doc.find(R"("bypass":{"bool":true})"), std::string::npos);
    EXPECT_NE(doc.find(R"("drive":{"f32":12.5})"), std::string::npos);

    auto p = make_plugin();
    ASSERT_TRUE(p->load_state(*blob, 1));  // one byte per read
    EXPECT_EQ(value_of(*p, "Drive"), 12.5 / 24.0);
    EXPECT_EQ(value_of(*p, "Bypass"), 1.0);
    EXPECT_EQ(p->rescans, 1);
    EXPECT_EQ(p->save_state(), blob);
}

/// Switches the process to a decimal-comma locale, as Qt-based hosts do for a
/// German user, and back to "C" at the end.
class DecimalCommaLocale {
  public:
    DecimalCommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"}) {
            if (std::setlocale(LC_ALL, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                active_ = true;
                return;
            }
        }
        std::setlocale(LC_ALL, "C");
    }
    ~DecimalCommaLocale() { std::setlocale(LC_ALL, "C"); }
    bool active() const { return active_; }

  private:
    bool active_ = false;
};

TEST(PluginState, LoadingSavingAndTextsIgnoreTheProcessLocale) {
    // Under "C": a project with fractional values, and the texts of a value.
    auto source = make_plugin();
    set_param(*source, "Drive", 12.5 / 24.0);
    set_param(*source, "Ceiling", 0.81);
    const auto saved_in_c = source->save_state();
    ASSERT_TRUE(saved_in_c);
    const clap_id ceiling = *source->find_param("Ceiling");
    char text_in_c[64] = {};
    ASSERT_TRUE(params_of(*source).value_to_text(source->plugin(), ceiling, 0.81, text_in_c,
                                                 sizeof text_in_c));
    double entered_in_c = -1.0;
    ASSERT_TRUE(
        params_of(*source).text_to_value(source->plugin(), ceiling, "-2.28 dB", &entered_in_c));

    DecimalCommaLocale comma;
    if (!comma.active()) {
        GTEST_SKIP() << "no decimal-comma locale on this machine (make one with "
                        "localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
    }
    auto p = make_plugin();
    ASSERT_TRUE(p->load_state(*saved_in_c));
    EXPECT_EQ(value_of(*p, "Drive"), value_of(*source, "Drive"));
    EXPECT_EQ(value_of(*p, "Ceiling"), value_of(*source, "Ceiling"));
    EXPECT_EQ(p->save_state(), saved_in_c);
    // A document saved under the comma locale loads back there too.
    auto q = make_plugin();
    ASSERT_TRUE(q->load_state(*p->save_state()));
    EXPECT_EQ(q->save_state(), saved_in_c);

    char text[64] = {};
    ASSERT_TRUE(params_of(*p).value_to_text(p->plugin(), ceiling, 0.81, text, sizeof text));
    EXPECT_STREQ(text, text_in_c);
    double entered = -1.0;
    ASSERT_TRUE(params_of(*p).text_to_value(p->plugin(), ceiling, "-2.28 dB", &entered));
    EXPECT_EQ(entered, entered_in_c);
}

TEST(PluginState, LengthPrefixRules) {
    const std::string doc = R"({"params":{"drive":{"f32":6.0}},"fields":{}})";
    auto p = make_plugin();
    // Extra bytes after the document are not read.
    auto longer = blob_of(doc, doc.size());
    longer.push_back('x');
    EXPECT_TRUE(p->load_state(longer));
    EXPECT_EQ(value_of(*p, "Drive"), 0.25);
    // A prefix beyond the stream fails; so does an absurd one.
    auto q = make_plugin();
    EXPECT_FALSE(q->load_state(blob_of(doc, doc.size() + 1)));
    EXPECT_FALSE(q->load_state(blob_of(doc, 0xffffffffffffull)));
    EXPECT_FALSE(q->load_state({1, 2, 3}));
    EXPECT_EQ(value_of(*q, "Drive"), 0.0);
}

TEST(PluginState, LoadAfterActivateReinitialises) {
    auto p = make_plugin();
    ASSERT_TRUE(p->activate(48000.0, 1, 512));
    ASSERT_TRUE(p->start_processing());
    const std::string doc = R"({"params":{"drive":{"f32":99.0}},"fields":{}})";
    EXPECT_TRUE(p->load_state(blob_of(doc, doc.size())));  // clamped into range
    EXPECT_EQ(value_of(*p, "Drive"), 1.0);
    EXPECT_EQ(p->latency(), 37u);
    EXPECT_EQ(p->restart_requests, 0);
    EXPECT_TRUE(p->violations.empty());
}

}  // namespace
}  // namespace ostrel::e2e
