/*
 * Tests foundation::Bundle on a temporary resources folder: resource lookup by name and extension,
 * typed values parsed from Info.plist, the empty dictionary a missing or malformed Info.plist
 * yields, redirecting the main bundle, and localized Info strings read through a gettext message
 * catalogue. The fixture writes ordinary files and files whose names a dot-built lookup could
 * reach. It also writes a nested file, a folder named like a resource and a file beside the
 * folder. With these, the lookup test can show that only a plain file directly inside the folder
 * is found.
 */
#include "foundation/bundle.hpp"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "foundation/locale.hpp"
#include "foundation/logger.hpp"

#include "test_support.hpp"

namespace {

using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

// Holds one key of each property list type, ten in all. The first string contains an escaped
// ampersand that must come back as a plain one.
constexpr const char* kInfoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>AmplitudeAPIKey</key><string>k-123 &amp; more</string>
  <key>Enabled</key><true/>
  <key>Disabled</key><false/>
  <key>Count</key><integer>42</integer>
  <key>Offset</key><integer>-7</integer>
  <key>Share</key><real>0.25</real>
  <key>Released</key><date>2020-01-02T03:04:05Z</date>
  <key>Blob</key><data>AAEC/w==</data>
  <key>Links</key><array><string>https://example.org/terms</string><integer>2</integer></array>
  <key>Reminder</key><dict><key>Hour</key><integer>19</integer></dict>
</dict>
</plist>
)";

class BundleTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"registry.json", "a..b.json", "movie_background.mov", "README", ".hidden"}) {
            writeFile(resources / name, "x");
        }
        // Files that "." or ".." joined with the rest would name: they must stay out of reach.
        for (const char* name : {"...json", "..json", "registry..", "registry."}) writeFile(resources / name, "x");
        writeFile(resources / "nested" / "inner.json", "x");
        // A directory whose name matches a resource name, to show that lookups skip directories.
        std::filesystem::create_directories(resources / "folder.json");
        writeFile(directory / "outside.json", "x");  // beside the bundle, never inside it
        writeFile(resources / "Info.plist", kInfoPlist);
    }

    TemporaryDirectory directory;
    std::filesystem::path resources = directory / "resources";
};

struct Lookup {
    std::string_view name;
    std::string_view extension;
    // The loop expects either a file URL for resources/found or no URL at all.
    const char* found;  // the file found, or nullptr
};

TEST_F(BundleTest, FindsOneFileByNameAndExtensionAndNothingOutsideTheFolder) {
    using namespace std::string_view_literals;
    // Each row pairs a name and extension with what they should reach, and a leading dot on the
    // extension is accepted. The null rows must find nothing: dot components, slashes in either
    // part, absolute paths and embedded NUL bytes. Files such as ..json and registry.. exist for a
    // naive join to reach.
    const Lookup lookups[] = {
        {"registry", "json", "registry.json"},
        {"registry", ".json", "registry.json"},
        {"registry.json", "", "registry.json"},
        {"a..b", "json", "a..b.json"},
        {"a..b.json", "", "a..b.json"},
        {"README", "", "README"},
        {".hidden", "", ".hidden"},
        {"movie_background", "mov", "movie_background.mov"},
        {"registry", "mov", nullptr},
        {"missing", "json", nullptr},
        {"folder", "json", nullptr},  // a folder is not a resource
        {"", "json", nullptr},
        {"", "", nullptr},
        {"..", "", nullptr},
        {".", "", nullptr},
        {"..", "json", nullptr},
        {"registry", "..", nullptr},
        {"registry", ".", nullptr},
        {"registry.", ".", nullptr},
        {"../outside", "json", nullptr},
        {"..", "/outside.json", nullptr},
        {"nested/inner", "json", nullptr},
        {"nested", "/inner.json", nullptr},
        {"/etc/hostname", "", nullptr},
        {"registry\0.json"sv, "", nullptr},
        {"registry", "json\0"sv, nullptr},
    };
    foundation::Bundle bundle(resources);
    for (const auto& lookup : lookups) {
        auto url = bundle.url(lookup.name, lookup.extension);
        std::string label =
            "name \"" + std::string(lookup.name) + "\", extension \"" + std::string(lookup.extension) + "\"";
        if (lookup.found) {
            ASSERT_TRUE(url) << label;
            EXPECT_TRUE(url->isFileURL());
            EXPECT_EQ(url->path(), resources / lookup.found) << label;
        } else {
            // gtest builds the streamed message only when the expectation fails, and then url
            // holds a value.
            EXPECT_FALSE(url) << label << " found " << url->absoluteString();
        }
    }
}

TEST_F(BundleTest, InfoDictionaryHoldsTypedValues) {
    foundation::Bundle bundle(resources);
    const auto& info = bundle.infoDictionary();
    // The nested dictionary and the array count as one entry each, giving the ten top-level keys.
    ASSERT_EQ(info.size(), 10u);

    EXPECT_EQ(bundle.infoString("AmplitudeAPIKey"), "k-123 & more");
    // infoString returns only string values, so an integer key gives nullopt just as an absent key
    // does.
    EXPECT_EQ(bundle.infoString("Count"), std::nullopt);  // not text
    EXPECT_EQ(bundle.infoString("Absent"), std::nullopt);
    EXPECT_EQ(*info.at("Enabled").boolean(), true);
    EXPECT_EQ(*info.at("Disabled").boolean(), false);
    EXPECT_EQ(*info.at("Count").integer(), 42);
    EXPECT_EQ(*info.at("Offset").integer(), -7);
    EXPECT_EQ(*info.at("Share").real(), 0.25);
    EXPECT_EQ(info.at("Released").date()->time_since_epoch(), std::chrono::seconds(1577934245));
    EXPECT_EQ(*info.at("Blob").data(), (foundation::Data{0, 1, 2, 255}));

    const auto* links = info.at("Links").array();
    ASSERT_TRUE(links);
    ASSERT_EQ(links->size(), 2u);
    EXPECT_EQ(*(*links)[0].text(), "https://example.org/terms");
    EXPECT_EQ(*(*links)[1].integer(), 2);
    EXPECT_EQ(*info.at("Reminder").dictionary()->at("Hour").integer(), 19);
    EXPECT_EQ(info.at("Count").text(), nullptr);
}

// An Info.plist that is there but gives no dictionary is one error line; none is no line.
TEST_F(BundleTest, MissingOrMalformedInfoGivesAnEmptyDictionary) {
    // One hundred thousand nested arrays; the parse must give up with the nesting error the table
    // expects, within the time limit below.
    std::string deep = "<plist version=\"1.0\">";
    for (int i = 0; i < 100'000; ++i) deep += "<array>";
    writeFile(directory / "broken" / "Info.plist", "<plist><dict><key>Unclosed</key>");
    writeFile(directory / "array" / "Info.plist", "<plist version=\"1.0\"><array><string>x</string></array></plist>");
    writeFile(directory / "deep" / "Info.plist", deep);
    std::filesystem::create_directories(directory / "fifo");
    // Opening a FIFO for reading blocks until a writer appears, so this case must be refused as
    // not a regular file; finishesWithin bounds the wait if it is not.
    ASSERT_EQ(::mkfifo((directory / "fifo" / "Info.plist").c_str(), 0600), 0);
    // A folder with no Info.plist at all, which must log nothing.
    std::filesystem::create_directories(directory / "empty");
    struct Case {
        const char* folder;
        const char* problem;  // in the error line; nullptr: no line
    };
    for (const Case& c : {Case{"broken", ""}, Case{"array", "it holds no dictionary"},
                          Case{"deep", "nested deeper than 512 levels"}, Case{"fifo", "not a regular file"},
                          Case{"empty", nullptr}}) {
        SCOPED_TRACE(c.folder);
        foundation::LogCapture log;
        // Captured by value as a shared_ptr, so the lambda does not hold references into this loop
        // iteration.
        auto info = std::make_shared<foundation::PropertyListDictionary>();
        ASSERT_TRUE(foundation::testing::finishesWithin(
            [info, folder = directory / c.folder] { *info = foundation::Bundle(folder).infoDictionary(); },
            std::chrono::seconds(10)));
        EXPECT_TRUE(info->empty());
        if (!c.problem) {
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, foundation::LogLevel::error);
        // Every error line must start with the fixed prefix and the full Info.plist path, then
        // contain the case's problem text.
        EXPECT_TRUE(log.lines()[0].message.starts_with("Ignoring the Info dictionary " +
                                                       (directory / c.folder / "Info.plist").string()))
            << log.lines()[0].message;
        EXPECT_NE(log.lines()[0].message.find(c.problem), std::string::npos) << log.lines()[0].message;
    }
}

TEST_F(BundleTest, MainBundleCanBeRedirected) {
    // Saves the current main resource path so the last line can restore it for later tests.
    auto previous = foundation::Bundle::main().resourcePath();
    auto& main = foundation::Bundle::main();
    foundation::Bundle::setMain(resources);
    // The reference taken before setMain now reports the new path, so setMain redirects the bundle
    // that main() already returned.
    EXPECT_EQ(main.resourcePath(), resources);
    EXPECT_TRUE(main.url("registry", "json"));
    EXPECT_EQ(main.infoString("AmplitudeAPIKey"), "k-123 & more");
    foundation::Bundle::setMain(previous);
}

// A text people read comes in their language when the catalogue has it, else as written;
// values that are no text stay absent. The plain read never translates.
TEST_F(BundleTest, LocalizedInfoStringsGoThroughTheMessageCatalogue) {
    // Replaces the fixture's Info.plist with two usage texts and one integer; only the camera text
    // gets a translation below.
    writeFile(resources / "Info.plist",
              "<plist version=\"1.0\"><dict>"
              "<key>NSCameraUsageDescription</key><string>Quimbel films you.</string>"
              "<key>NSMicrophoneUsageDescription</key><string>Quimbel listens.</string>"
              "<key>Count</key><integer>42</integer>"
              "</dict></plist>");
    const auto catalogue = directory / "locale" / "ru" / "LC_MESSAGES" / "quimbel.mo";
    writeFile(directory / "ru.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                   "msgid \"Quimbel films you.\"\nmsgstr \"Квимбел снимает вас.\"\n");
    std::filesystem::create_directories(catalogue.parent_path());
    // Compiles the .po file into a binary catalogue with msgfmt; the test stops if the command
    // fails.
    const std::string command = "msgfmt -o '" + catalogue.string() + "' '" + (directory / "ru.po").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    foundation::Bundle bundle(resources);
    {
        // The locale comes from LC_ALL, read when Localization::setUp runs; the scope restores the
        // variable when the block ends.
        foundation::testing::ScopedEnvironment russian("LC_ALL", "ru_RU.UTF-8");
        foundation::Localization::setUp(directory / "locale");
        EXPECT_EQ(bundle.localizedInfoString("NSCameraUsageDescription"), "Квимбел снимает вас.");
        // The catalogue has no entry for this text, so it comes back as written.
        EXPECT_EQ(bundle.localizedInfoString("NSMicrophoneUsageDescription"), "Quimbel listens.");
        EXPECT_EQ(bundle.localizedInfoString("Count"), std::nullopt);
        EXPECT_EQ(bundle.localizedInfoString("Absent"), std::nullopt);
        EXPECT_EQ(bundle.infoString("NSCameraUsageDescription"), "Quimbel films you.");
    }
    // Switches to the C locale and sets up again so later tests do not get the Russian
    // translations.
    foundation::testing::ScopedEnvironment english("LC_ALL", "C");
    foundation::Localization::setUp(directory / "locale");
}

}  // namespace
