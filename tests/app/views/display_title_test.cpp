#include "views/display_title.hpp"

#include <gtest/gtest.h>

#include "screen_test_support.hpp"

namespace quimbel {
namespace {

using testing::LocaleScope;

TEST(DisplayTitle, KeepsDiacriticsOnlyInRussian) {
    struct Case {
        std::optional<std::string> locale;
        std::string title;
        std::string shown;
    };
    const Case cases[] = {
        // Russian: exactly as passed, marks and a decomposed é included.
        {"ru_RU.UTF-8", "Ёжик й ї é e\u0301", "Ёжик й ї é e\u0301"},
        {"ru", "Привет, котик!", "Привет, котик!"},
        // Any other language folds the marks away, also written as combining characters.
        {"uk_UA.UTF-8", "Київ й ї", "Ки\u0456в и \u0456"},
        {"fr_FR.UTF-8", "Café élan e\u0301", "Cafe elan e"},
        // Letters that are not made with a mark, case and emoji selectors stay.
        {"en_US.UTF-8", "Smørrebrød ÆØÅ ❤️", "Smørrebrød ÆØA ❤️"},
        // No language: the locale C, or no locale at all.
        {"C", "Ça va", "Ca va"},
        {std::nullopt, "Über", "Uber"},
        // Nothing to fold.
        {"fr_FR.UTF-8", "Hello, Cat!", "Hello, Cat!"},
        {"uk_UA.UTF-8", "", ""},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.locale.value_or("(none)") + ": " + item.title);
        LocaleScope locale(item.locale);
        EXPECT_EQ(displayTitle(item.title), item.shown);
    }
}

}  // namespace
}  // namespace quimbel
