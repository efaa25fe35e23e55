/*
 * Checks the typed accessors of common::Config against plain texts held by TextConfig, which wraps
 * each text as remote bytes in a clients::RemoteConfigValue so that the client's own value
 * readings apply. The cases pin how version lists, device lists, notification texts, switches, the
 * ratio and absent keys are read.
 */
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "clients/remote_config.hpp"
#include "config/config.hpp"
#include "config/default_config.hpp"

namespace {

// A configuration of plain texts, read by the client's own value rules.
class TextConfig final : public common::Config {
public:
    // The initializer_list's element type is the map's value type, so the pairs go straight in.
    TextConfig(std::initializer_list<std::pair<const std::string, std::string>> texts) : texts_(texts) {}

    // A missing key yields a default-constructed RemoteConfigValue, which the last test shows
    // reads as false, zero or empty.
    std::unique_ptr<const common::ConfigValue> operator[](std::string_view key) const override {
        auto text = texts_.find(key);
        if (text == texts_.end()) return common::makeConfigValue(clients::RemoteConfigValue());
        return common::makeConfigValue(clients::RemoteConfigValue(
            foundation::Data(text->second.begin(), text->second.end()), clients::RemoteConfigValue::Source::remote));
    }

private:
    // std::less<> lets find take the string_view key without building a std::string.
    std::map<std::string, std::string, std::less<>> texts_;
};

TEST(ConfigAccessorsTest, OSVersionListKeepsOnlyStrictWholeNumbers) {
    struct Case {
        std::string text;
        std::vector<std::int64_t> versions;
    };
    // A piece between semicolons is kept only if it is an optional sign followed by digits alone:
    // "", "x" and " 19" drop while "+18" gives 18; "+-2", "-", "+", "1.0", "0x10" and "19 " drop;
    // 9223372036854775808 is past the int64 range and drops, while both limits stay.
    const Case cases[] = {
        {"16;17;;x;+18; 19", {16, 17, 18}},
        {"12;13", {12, 13}},
        {"-1;+-2;-;+;1.0;0x10;19 ", {-1}},
        {"9223372036854775807;9223372036854775808;-9223372036854775808",
         {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}},
        {"", {}},
    };
    for (const auto& [text, versions] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextConfig({{"StableTranslationIOSVersions", text}}).stableTranslationIOSVersions(), versions);
    }
}

TEST(ConfigAccessorsTest, DeviceListKeepsEmptyPiecesAndBlanks) {
    struct Case {
        std::string text;
        std::vector<std::string> devices;
    };
    // Splitting on ';' keeps empty pieces and spaces: a trailing ';' adds "", and an empty text
    // gives one empty device rather than none.
    const Case cases[] = {
        {"a;;b", {"a", "", "b"}},
        {"x86_64;aarch64", {"x86_64", "aarch64"}},
        {" iPhone15,2 ;", {" iPhone15,2 ", ""}},
        {"", {""}},
    };
    for (const auto& [text, devices] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextConfig({{"SupportedAdvancedTranslationDevices", text}}).supportedAdvancedTranslationDevices(),
                  devices);
    }
}

TEST(ConfigAccessorsTest, NotificationTextsTurnBackslashNIntoLineBreaks) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // Only a backslash followed by n becomes a line break: in "two\\n" the first backslash stays
    // and the second pairs with n; a lone trailing backslash and "\t" are kept as they are.
    const Case cases[] = {
        {R"(Hello\nworld)", "Hello\nworld"},
        {"Already\nbroken", "Already\nbroken"},
        {R"(two\\n)", "two\\\n"},
        {R"(ends with\)", R"(ends with\)"},
        {R"(\n\n)", "\n\n"},
        {R"(\t stays)", R"(\t stays)"},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        TextConfig config({{"WeekendNotificationText", text}, {"InstantNotificationText", text}});
        EXPECT_EQ(config.weekendNotificationText(), expected);
        EXPECT_EQ(config.instantNotificationText(), expected);
    }
}

TEST(ConfigAccessorsTest, SwitchesAndTheRatioFollowTheValueReadings) {
    // "Tomorrow" reads as true too, so the switches accept more than a fixed set of yes spellings.
    for (const char* yes : {"YES", "1", "true", "Tomorrow"}) {
        TextConfig config({{"EnableMaxVolume", yes}, {"EnableATTRequest", yes}, {"DisplayDisclaimerAlert", yes},
                           {"EnforceBasicTranslation", yes}});
        EXPECT_TRUE(config.enableMaxVolume()) << yes;
        EXPECT_TRUE(config.enableATTRequest()) << yes;
        EXPECT_TRUE(config.displayDisclaimerAlert()) << yes;
        EXPECT_TRUE(config.enforceBasicTranslation()) << yes;
    }
    for (const char* no : {"no", "0", "false", ""}) {
        EXPECT_FALSE(TextConfig({{"EnableMaxVolume", no}}).enableMaxVolume()) << no;
    }
    // The ratio takes the leading number and ignores what follows; "most", with no leading number,
    // reads as 0.
    EXPECT_DOUBLE_EQ(TextConfig({{"BasicTranslationUnstableUserRatio", "0.25 of them"}}).basicTranslationUnstableUserRatio(),
                     0.25);
    EXPECT_EQ(TextConfig({{"BasicTranslationUnstableUserRatio", "most"}}).basicTranslationUnstableUserRatio(), 0.0);
    EXPECT_EQ(TextConfig({{"FeatureGateVersion", "1.0.0"}}).featureGateVersion(), "1.0.0");
}

TEST(ConfigAccessorsTest, KeysKnownNowhereReadAsEmpty) {
    // With no texts at all, every key takes the absent-value path of operator[].
    const TextConfig config{};
    EXPECT_FALSE(config.enableATTRequest());
    EXPECT_FALSE(config.enforceBasicTranslation());
    EXPECT_FALSE(config.enableMaxVolume());
    EXPECT_FALSE(config.displayDisclaimerAlert());
    // An absent device list still gives one empty entry, just as an empty text does.
    EXPECT_EQ(config.supportedAdvancedTranslationDevices(), std::vector<std::string>{""});
    EXPECT_TRUE(config.stableTranslationIOSVersions().empty());
    EXPECT_EQ(config.basicTranslationUnstableUserRatio(), 0.0);
    EXPECT_EQ(config.featureGateVersion(), "");
    EXPECT_EQ(config.weekendNotificationText(), "");
    EXPECT_EQ(config.instantNotificationText(), "");
}

}  // namespace
