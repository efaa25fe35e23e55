/*
 * Checks how Locale reads POSIX locale names and the environment, and how Localization loads a
 * compiled catalogue from <folder>/<language>/LC_MESSAGES/quimbel.mo. Two helpers build catalogue
 * bytes by hand so that byte order, damage and size limits can be tested. One test uses the real
 * msgfmt tool instead. Each LocalizationTest sets LC_ALL, calls Localization::setUp on its folder
 * and checks localized, which returns the English text whenever no usable translation exists.
 */
#include "foundation/locale.hpp"

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "test_support.hpp"

namespace {

using foundation::Locale;
using foundation::Localization;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using foundation::testing::writeFile;

TEST(Locale, LanguageCodeComesFromThePosixName) {
    struct Case {
        const char* name;
        const char* identifier;
        std::optional<std::string> language;
    };
    // The identifier drops the encoding after the dot and the modifier after @. The language code
    // is the lowercased part before the underscore. C and POSIX have no language, with or without
    // an encoding.
    const Case cases[] = {
        {"ru_RU.UTF-8", "ru_RU", "ru"},
        {"en_US", "en_US", "en"},
        {"de", "de", "de"},
        {"sr_RS@latin", "sr_RS", "sr"},
        {"RU_ru.KOI8-R", "RU_ru", "ru"},
        {"C", "C", std::nullopt},
        {"C.UTF-8", "C", std::nullopt},
        {"POSIX", "POSIX", std::nullopt},
        {"../../etc/x", "", std::nullopt},  // never a language, so never a catalogue path
        {"", "", std::nullopt},
    };
    for (const auto& item : cases) {
        auto locale = Locale::fromIdentifier(item.name);
        EXPECT_EQ(locale.identifier, item.identifier) << item.name;
        EXPECT_EQ(locale.languageCode, item.language) << item.name;
    }
}

TEST(Locale, CurrentTakesTheFirstSetVariable) {
    using Setting = std::optional<std::string>;
    struct Case {
        Setting all, messages, lang;
        std::optional<std::string> language;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value counts as unset. The
    // first set variable decides even when it names no language, so LC_ALL=C hides a Russian LANG.
    const Case cases[] = {
        {"ru_RU.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "ru"},
        {std::nullopt, "en_US.UTF-8", "ru_RU.UTF-8", "en"},
        {"", "", "ru_RU.UTF-8", "ru"},
        {"C", std::nullopt, "ru_RU.UTF-8", std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& item : cases) {
        ScopedEnvironment all("LC_ALL", item.all);
        ScopedEnvironment messages("LC_MESSAGES", item.messages);
        ScopedEnvironment lang("LANG", item.lang);
        EXPECT_EQ(Locale::current().languageCode, item.language) << item.all.value_or("-") << " "
                                                                 << item.messages.value_or("-") << " "
                                                                 << item.lang.value_or("-");
    }
}

// A compiled catalogue written the way msgfmt lays it out, in either byte order.
std::string messageCatalogue(const std::vector<std::pair<std::string, std::string>>& entries, bool bigEndian) {
    // Writes a 32-bit value as four bytes, low byte first, or in reverse order for big endian.
    auto word = [bigEndian](std::uint32_t value) {
        std::string bytes(4, '\0');
        for (int index = 0; index < 4; ++index) {
            bytes[bigEndian ? 3 - index : index] = static_cast<char>(value >> (8 * index));
        }
        return bytes;
    };
    const auto count = static_cast<std::uint32_t>(entries.size());
    // The header is seven words, or 28 bytes, so the originals table starts right after it. Each
    // table entry is a length and an offset (8 bytes), and the strings follow both tables.
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t offset = translations + 8 * count;
    std::string tables[2];
    std::string strings;
    // Originals are laid out first, then translations. Each string's offset therefore counts every
    // string before it, plus each one's terminating zero byte.
    for (int table = 0; table < 2; ++table) {
        for (const auto& entry : entries) {
            const std::string& text = table == 0 ? entry.first : entry.second;
            tables[table] += word(static_cast<std::uint32_t>(text.size())) + word(offset);
            strings += text + '\0';
            offset += static_cast<std::uint32_t>(text.size() + 1);
        }
    }
    // Header order is the fixed first word, revision 0, the entry count and the two table offsets.
    // Two zero words follow, so no hash table is written.
    return word(0x950412de) + word(0) + word(count) + word(originals) + word(translations) + word(0) + word(0) +
           tables[0] + tables[1] + strings;
}

// A compiled catalogue of `count` entries "key 0", "key 1"… whose translations are all one string.
std::string catalogueSharingOneTranslation(std::size_t count, const std::string& translation) {
    // Always little endian, and the value is cut to its low 32 bits.
    auto word = [](std::size_t value) {
        std::string bytes(4, '\0');
        for (int index = 0; index < 4; ++index) bytes[index] = static_cast<char>(value >> (8 * index));
        return bytes;
    };
    const std::size_t originals = 28;
    const std::size_t translations = originals + 8 * count;
    // With count 15, the translations table starts at 28 + 120 = 148, and the key strings start at
    // 148 + 120 = 268.
    std::size_t offset = translations + 8 * count;
    std::string keys, keyTable, translationTable;
    for (std::size_t index = 0; index < count; ++index) {
        const std::string key = "key " + std::to_string(index);
        keyTable += word(key.size()) + word(offset);
        keys += key + '\0';
        offset += key.size() + 1;
    }
    // Every translation entry points at the same offset, just after the keys. The string is stored
    // once but referenced count times.
    for (std::size_t index = 0; index < count; ++index) translationTable += word(translation.size()) + word(offset);
    return word(0x950412de) + word(0) + word(count) + word(originals) + word(translations) + word(0) + word(0) +
           keyTable + translationTable + keys + translation + '\0';
}

class LocalizationTest : public ::testing::Test {
protected:
    // Loads again under LC_ALL=C so that no Russian catalogue stays active for later tests.
    void TearDown() override {
        ScopedEnvironment english("LC_ALL", "C");
        Localization::setUp(directory.path());
    }
    std::filesystem::path catalogue(const char* language) const {
        return directory / language / "LC_MESSAGES" / "quimbel.mo";
    }

    TemporaryDirectory directory;
};

TEST_F(LocalizationTest, ReadsACatalogueMadeByMsgfmt) {
    writeFile(directory / "ru.po",
              "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
              "msgid \"Translator\"\nmsgstr \"Переводчик\"\n\n"
              "msgid \"Play with your cat\"\nmsgstr \"Играйте с кошкой\"\n\n"
              "msgid \"Untranslated\"\nmsgstr \"\"\n");
    std::filesystem::create_directories(catalogue("ru").parent_path());
    std::string command =
        "msgfmt -o '" + catalogue("ru").string() + "' '" + (directory / "ru.po").string() + "'";
    // Needs msgfmt from gettext on the path.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    ScopedEnvironment russian("LC_ALL", "ru_RU.UTF-8");
    Localization::setUp(directory.path());
    EXPECT_EQ(foundation::localized("Translator"), "Переводчик");
    EXPECT_EQ(foundation::localized("Play with your cat"), "Играйте с кошкой");
    // An empty msgstr means untranslated, so the key itself comes back, just as for a key the
    // catalogue lacks. The empty key returns empty rather than the header entry.
    EXPECT_EQ(foundation::localized("Untranslated"), "Untranslated");
    EXPECT_EQ(foundation::localized("Not in the catalogue"), "Not in the catalogue");
    EXPECT_EQ(foundation::localized(""), "");

    ScopedEnvironment english("LC_ALL", "en_US.UTF-8");
    Localization::setUp(directory.path());
    EXPECT_EQ(foundation::localized("Translator"), "Translator");
}

TEST_F(LocalizationTest, ReadsBothByteOrdersAndFallsBackToEnglishOnADamagedCatalogue) {
    ScopedEnvironment russian("LC_ALL", "ru_RU.UTF-8");
    for (bool bigEndian : {false, true}) {
        auto bytes = messageCatalogue({{"Simulator", "Симулятор"}, {"Translate", "Перевести"}}, bigEndian);
        writeFile(catalogue("ru"), bytes);
        Localization::setUp(directory.path());
        EXPECT_EQ(foundation::localized("Simulator"), "Симулятор") << "big endian " << bigEndian;
        EXPECT_EQ(foundation::localized("Translate"), "Перевести") << "big endian " << bigEndian;
    }

    auto complete = messageCatalogue({{"Simulator", "Симулятор"}}, false);
    std::string pointsOutside = complete;
    // With one entry, the translations table begins at 28 + 8 = 36. Byte 36 is therefore the low
    // byte of the translation's length in this little-endian catalogue.
    pointsOutside[36] = '\x7f';  // the translation's length now reaches beyond the end
    // Cutting the last 12 bytes removes part of the translation string, which is 19 bytes long
    // with its zero byte.
    for (const std::string& damaged : {complete.substr(0, complete.size() - 12), pointsOutside,
                                       std::string("not a catalogue at all")}) {
        writeFile(catalogue("ru"), damaged);
        foundation::LogCapture log;
        Localization::setUp(directory.path());
        EXPECT_EQ(foundation::localized("Simulator"), "Simulator");
        // Each damaged file logs exactly one line and leaves the text in English.
        EXPECT_EQ(log.lines().size(), 1u);
    }
}

// A catalogue may hold at most 4 MiB, and its strings may add up to at most 16 MiB (entries
// that share one long string count it each time): one beyond either is damaged, and the texts
// stay in English.
TEST_F(LocalizationTest, RefusesACatalogueTooLargeOrWhoseStringsAddUpTooFar) {
    ScopedEnvironment russian("LC_ALL", "ru_RU.UTF-8");
    const std::string mebibyte(1 << 20, 'x');
    struct Case {
        const char* name;
        std::string bytes;
        bool damaged;
    };
    // Fifteen references to one 1 MiB string add up to 15 MiB, within the limit. Seventeen add up
    // to 17 MiB, which is over it, even though the file stores the string once. In the last case,
    // one 4 MiB string plus header, tables and key already pushes the file past 4 MiB.
    const Case cases[] = {
        {"fifteen entries share a 1 MiB string", catalogueSharingOneTranslation(15, mebibyte), false},
        {"seventeen entries share a 1 MiB string", catalogueSharingOneTranslation(17, mebibyte), true},
        {"one entry in a file over 4 MiB", catalogueSharingOneTranslation(1, std::string(4 << 20, 'x')), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(catalogue("ru"), c.bytes);
        foundation::LogCapture log;
        Localization::setUp(directory.path());
        if (c.damaged) {
            EXPECT_EQ(foundation::localized("key 0"), "key 0");
            EXPECT_THAT(log.messages(), ::testing::ElementsAre("The catalogue " + catalogue("ru").string() +
                                                               " is damaged; texts stay in English"));
        } else {
            EXPECT_EQ(foundation::localized("key 0"), mebibyte);
            EXPECT_EQ(foundation::localized("key 14"), mebibyte);
            EXPECT_THAT(log.messages(), ::testing::IsEmpty());
        }
    }
}

}  // namespace
