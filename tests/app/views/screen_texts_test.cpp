// The Russian catalogue that ships with the program translates every text the screens look up,
// and the permission prompts say why the app asks, in the user's language.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "screen_test_support.hpp"
#include "sys/permissions.hpp"
#include "ui/permission_prompt.hpp"
#include "ui/testing.hpp"
#include "ui/text.hpp"

namespace quimbel {
namespace {

namespace fs = std::filesystem;

// The literal texts of the calls `localized("…")` in a source.
void collectLookUps(const std::string& source, std::set<std::string>& texts) {
    const std::string call = "localized(\"";
    for (auto at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
        std::string text;
        std::size_t index = at + call.size();
        for (; index < source.size() && source[index] != '"'; ++index) {
            if (source[index] == '\\' && index + 1 < source.size()) {
                ++index;
                text += source[index] == 'n' ? '\n' : source[index];
                continue;
            }
            text += source[index];
        }
        if (index + 1 < source.size() && source[index + 1] == ')') texts.insert(text);
    }
}

// The English texts of every `localized("…")` in the program's sources.
std::set<std::string> lookedUpTexts() {
    std::set<std::string> texts;
    for (const char* folder : {"app", "platform", "frameworks", "ZaziziZerivudeza"}) {
        const fs::path root = fs::path(QUIMBEL_SOURCE_DIR) / folder;
        if (!fs::exists(root)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const auto extension = entry.path().extension();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".hpp")) continue;
            std::ifstream file(entry.path());
            std::stringstream source;
            source << file.rdbuf();
            collectLookUps(source.str(), texts);
        }
    }
    return texts;
}

TEST(ScreenTexts, RussianCatalogueTranslatesEveryTextTheScreensLookUp) {
    const auto texts = lookedUpTexts();
    ASSERT_TRUE(texts.count("OK")) << "the sources were not found";
    testing::LocaleScope locale("ru_RU.UTF-8");
    for (const auto& text : texts) EXPECT_NE(foundation::localized(text), text) << "no Russian for \"" << text << "\"";
}

// Each prompt shows the shipped Info dictionary's usage text of its kind, translated for a
// Russian user.
TEST(ScreenTexts, ThePermissionPromptsSayWhyTheAppAsksInTheUsersLanguage) {
    struct Kind {
        sys::PermissionKind kind;
        const char* key;
        const char* name;
    };
    const Kind kinds[] = {
        {sys::PermissionKind::camera, "NSCameraUsageDescription", "camera"},
        {sys::PermissionKind::microphone, "NSMicrophoneUsageDescription", "microphone"},
        {sys::PermissionKind::speechRecognition, "NSSpeechRecognitionUsageDescription", "speech"},
        {sys::PermissionKind::tracking, "NSUserTrackingUsageDescription", "tracking"},
    };
    const fs::path folder = fs::temp_directory_path() / ("quimbel-prompt-texts-" + std::to_string(::getpid()));
    for (const std::string language : {"en", "ru"}) {
        testing::LocaleScope locale(language == "ru" ? "ru_RU.UTF-8" : "en_US.UTF-8");
        for (const Kind& item : kinds) {
            SCOPED_TRACE(language + ", " + item.name);
            const auto english = foundation::Bundle::main().infoString(item.key);
            ASSERT_TRUE(english && !english->empty()) << "Info.plist explains " << item.key;
            const std::string expected = foundation::localized(*english);
            if (language == "ru") {
                EXPECT_NE(expected, *english) << "no Russian for \"" << *english << "\"";
            }

            sys::PermissionStore::setShared(
                sys::PermissionStore(folder / (language + "-" + item.name + ".plist"), sys::PermissionPolicies()));
            ui::testing::ViewTester tester(ui::Text("app"));
            ui::PermissionPrompt prompt(tester.screen());
            sys::PermissionStore::shared().requestAccess(item.kind, [](bool) {});
            tester.settle();
            tester.advance(0.4);
            EXPECT_TRUE(tester.screen().frontLayer().findText(expected)) << expected;
            for (const auto& text : tester.screen().frontLayer().findAll([](const ui::ViewNode& node) { return node.text().has_value(); })) {
                EXPECT_FALSE(testing::layoutOf(text).isTruncated()) << "shown whole: " << *text.text();
            }
            tester.writePNG(testing::screensOutput() / ("permission_prompt_" + std::string(item.name) + "_" + language + ".png"), 2);
        }
    }
    sys::PermissionStore::setShared(sys::PermissionStore(folder / "unused.plist", sys::PermissionPolicies()));
    fs::remove_all(folder);
}

}  // namespace
}  // namespace quimbel
