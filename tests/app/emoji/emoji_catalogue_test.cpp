/*
 * Tests EmojiRegistry::decode. Entries are expected to decode in file order, with unknown keys
 * ignored and repeated ids kept. Any malformed entry or document must throw EmojiCatalogueError.
 * The shipped registry.json must meet the catalogue's content rules, and Emoji equality and
 * hashing must treat composed and decomposed accents alike.
 */
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "emoji/emoji_registry.hpp"
#include "emoji/unicode_text.hpp"
#include "emoji_fixtures.hpp"

namespace {

using quimbel::Emoji;
using quimbel::EmojiCatalogueError;
using quimbel::EmojiRegistry;

// A document of one valid entry and one more entry whose members follow `second`.
std::string documentWith(const std::string& second) {
    // The first entry is always valid, so when a document built here fails to decode, the cause
    // can only be the second entry.
    return R"({"assets": [
        {"id": "5214DD96-F347-452F-AAC2-B23C52134871", "name": "Happy", "keywords": ["happy"],
         "icon": "happy", "audio": "meow_happy.wav", "translator": true, "sort": 10},
        {)" + second + R"(}
    ]})";
}

// The base that the failure cases edit: a lower-case id, empty keywords, the smallest int64 sort
// and an extra "colour" key. As it stands it must decode.
const std::string validMembers =
    R"("id": "6d54ceab-63f3-4bf0-a614-1230d65a3d7a", "name": "Hungry", "keywords": [], "icon": "hungry",
       "audio": "meow_hungry.wav", "translator": false, "sort": -9223372036854775808, "colour": "grey")";

TEST(EmojiCatalogueTest, DecodesEntriesInFileOrderIgnoringUnknownKeys) {
    // The "version" key is unknown and must be skipped. The third entry repeats the first entry's
    // id in lower case.
    const auto registry = EmojiRegistry::decode(R"({"version": 2, "assets": [
        {"id": "5214DD96-F347-452F-AAC2-B23C52134871", "name": "Happy", "keywords": ["happy", "Glad"],
         "icon": "happy", "audio": "meow_happy.wav", "translator": true, "sort": 9223372036854775807},
        {)" + validMembers + R"(},
        {"id": "5214dd96-f347-452f-aac2-b23c52134871", "name": "Happy", "keywords": ["happy", "Glad"],
         "icon": "happy", "audio": "meow_happy.wav", "translator": true, "sort": 9223372036854775807}
    ]})");
    ASSERT_EQ(registry.assets.size(), 3u);
    const Emoji& happy = registry.assets[0];
    EXPECT_EQ(happy.id.uuidString(), "5214DD96-F347-452F-AAC2-B23C52134871");
    EXPECT_EQ(happy.keywords, (std::vector<std::string>{"happy", "Glad"}));
    EXPECT_EQ(happy.sort, std::numeric_limits<std::int64_t>::max());
    const Emoji& hungry = registry.assets[1];
    // A lower-case id in the file comes back upper-case from uuidString.
    EXPECT_EQ(hungry.id.uuidString(), "6D54CEAB-63F3-4BF0-A614-1230D65A3D7A");
    EXPECT_TRUE(hungry.keywords.empty());
    EXPECT_FALSE(hungry.translator);
    EXPECT_EQ(hungry.sort, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(hungry.audio, "meow_hungry.wav");
    // The same id twice: both kept, and equal because every field agrees.
    EXPECT_EQ(registry.assets[2], happy);

    // An empty assets array decodes to an empty registry, not an error.
    EXPECT_TRUE(EmojiRegistry::decode(R"({"assets": []})").assets.empty());
}

TEST(EmojiCatalogueTest, OneBadEntryFailsTheWholeDocument) {
    // Each case swaps the first match of `from` in the valid members, so exactly one member of the
    // second entry changes.
    auto replaced = [](const std::string& from, const std::string& to) {
        std::string members = validMembers;
        members.replace(members.find(from), from.size(), to);
        return documentWith(members);
    };
    // The cases pin the rules. Sort must be an integer within int64, so "3.0" fails as well as
    // "3.5". Booleans must be JSON true or false. The id must be a hyphenated UUID without braces.
    // Key names are case-sensitive. Deep nesting, even inside an ignored key, must surface as
    // EmojiCatalogueError.
    const std::pair<const char*, std::string> failures[] = {
        {"sort missing", replaced(R"("sort": -9223372036854775808,)", "")},
        {"sort null", replaced("-9223372036854775808", "null")},
        {"sort with a fraction", replaced("-9223372036854775808", "3.5")},
        {"sort written as a real", replaced("-9223372036854775808", "3.0")},
        {"sort as text", replaced("-9223372036854775808", R"("3")")},
        {"sort beyond 64 bits", replaced("-9223372036854775808", "9223372036854775808")},
        {"sort below 64 bits", replaced("-9223372036854775808", "-9223372036854775809")},
        {"translator as a number", replaced(R"("translator": false)", R"("translator": 1)")},
        {"translator as text", replaced(R"("translator": false)", R"("translator": "false")")},
        {"id not a UUID", replaced("6d54ceab-63f3-4bf0-a614-1230d65a3d7a", "not-a-uuid")},
        {"id without hyphens", replaced("6d54ceab-63f3-4bf0-a614-1230d65a3d7a", "6d54ceab63f34bf0a6141230d65a3d7a")},
        {"id in braces", replaced("6d54ceab-63f3-4bf0-a614-1230d65a3d7a", "{6d54ceab-63f3-4bf0-a614-1230d65a3d7a}")},
        {"id as a number", replaced(R"("6d54ceab-63f3-4bf0-a614-1230d65a3d7a")", "42")},
        {"name null", replaced(R"("Hungry")", "null")},
        {"name as a number", replaced(R"("Hungry")", "7")},
        {"keywords as one text", replaced("[]", R"("hungry")")},
        {"keywords holding a number", replaced("[]", R"(["food", 3])")},
        {"icon missing", replaced(R"("icon": "hungry",)", "")},
        {"audio as an array", replaced(R"("meow_hungry.wav")", R"(["meow_hungry.wav"])")},
        {"key in another letter case", replaced(R"("name":)", R"("Name":)")},
        {"entry not an object", R"({"assets": [[]]})"},
        {"assets missing", R"({"emoji": []})"},
        {"assets not an array", R"({"assets": {}})"},
        {"document not an object", "[]"},
        {"not JSON", R"({"assets": [)"},
        {"nested 100,000 deep", R"({"assets": [], "extra": )" + std::string(100'000, '[') +
                                    std::string(100'000, ']') + "}"},
    };
    // EXPECT_THROW passes only for EmojiCatalogueError or a type derived from it, and the reason
    // names the failing case.
    for (const auto& [reason, document] : failures) {
        EXPECT_THROW(EmojiRegistry::decode(document), EmojiCatalogueError) << reason;
    }
}

TEST(EmojiCatalogueTest, ShippedCatalogueDecodesAndNamesItsSounds) {
    // The resources folder comes from QUIMBEL_RESOURCES, and the test fails if it is not set.
    const char* resources = std::getenv("QUIMBEL_RESOURCES");
    ASSERT_NE(resources, nullptr);
    std::ifstream file(std::string(resources) + "/registry.json");
    ASSERT_TRUE(file);
    std::stringstream contents;
    contents << file.rdbuf();

    const auto registry = EmojiRegistry::decode(contents.str());
    // The shipped catalogue holds between 20 and 30 entries.
    EXPECT_GE(registry.assets.size(), 20u);
    EXPECT_LE(registry.assets.size(), 30u);
    std::set<std::string> ids;
    std::set<std::int64_t> sorts;
    std::size_t translators = 0;
    for (const auto& emoji : registry.assets) {
        SCOPED_TRACE(emoji.name);
        ids.insert(emoji.id.uuidString());
        sorts.insert(emoji.sort);
        translators += emoji.translator ? 1 : 0;
        // The sound name is derived from the icon: icon "happy" must give "meow_happy.wav".
        EXPECT_EQ(emoji.audio, "meow_" + emoji.icon + ".wav");
        EXPECT_FALSE(emoji.keywords.empty());
        // Each keyword must already be lower case, meaning lowercasedText leaves it unchanged.
        for (const auto& keyword : emoji.keywords) EXPECT_EQ(keyword, quimbel::lowercasedText(keyword));
    }
    // The sets drop duplicates, so equal sizes mean every id and every sort value is unique.
    EXPECT_EQ(ids.size(), registry.assets.size());
    EXPECT_EQ(sorts.size(), registry.assets.size());
    // More than half the entries must be translator entries: with 24 entries, at least 13.
    EXPECT_GT(translators, registry.assets.size() / 2);
}

TEST(EmojiTest, EqualityAndHashFollowCanonicalText) {
    using emoji_test::entry;
    // "\xC3\xA9" is é as one code point in UTF-8, and "e\xCC\x81" is e followed by a combining
    // acute accent. The two spellings must compare and hash as equal.
    const Emoji composed = entry(1, "Caf\xC3\xA9", {"caf\xC3\xA9", "latte"});
    const Emoji decomposed = entry(1, "Cafe\xCC\x81", {"cafe\xCC\x81", "latte"});
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(composed.hashValue(), decomposed.hashValue());
    EXPECT_EQ(std::hash<Emoji>{}(composed), std::hash<Emoji>{}(decomposed));
    // description gives the name as it was stored, in the composed form.
    EXPECT_EQ(composed.description(), "Caf\xC3\xA9");

    // Each entry differs from `composed` in one thing only: id, name case, keyword order, keyword
    // count, translator, sort, or a trailing space in the name.
    const Emoji differences[] = {
        entry(2, "Caf\xC3\xA9", {"caf\xC3\xA9", "latte"}),
        entry(1, "caf\xC3\xA9", {"caf\xC3\xA9", "latte"}),
        entry(1, "Caf\xC3\xA9", {"latte", "caf\xC3\xA9"}),
        entry(1, "Caf\xC3\xA9", {"caf\xC3\xA9"}),
        entry(1, "Caf\xC3\xA9", {"caf\xC3\xA9", "latte"}, false),
        entry(1, "Caf\xC3\xA9", {"caf\xC3\xA9", "latte"}, true, 1),
        entry(1, "Caf\xC3\xA9 ", {"caf\xC3\xA9", "latte"}),
    };
    for (const auto& different : differences) EXPECT_NE(composed, different) << different.name;
}

}  // namespace
