// The Russian catalogue that ships with the program translates every text the screens look up.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "foundation/locale.hpp"
#include "screen_test_support.hpp"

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

}  // namespace
}  // namespace quimbel
