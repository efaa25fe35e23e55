/*
 * Tests EmojiList against a registry.json written into a temporary app home: cell order and
 * identities, an empty grid with no output for unusable catalogues, a logged refusal over the 1
 * MiB limit, and a single analytics event on selection. The fixture registers a journal of service
 * calls before any list is made, so the tests can check what the list sent.
 */
#include "emoji/emoji_list.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "emoji_model_fakes.hpp"
#include "foundation/logger.hpp"

namespace {

using quimbel::EmojiList;

// Builds one catalogue object whose icon is its name and whose keywords are empty.
std::string entry(const std::string& id, const std::string& name, int sort) {
    return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "keywords": [], "icon": ")" + name +
           R"(", "audio": "meow.wav", "translator": true, "sort": )" + std::to_string(sort) + "}";
}

class EmojiListTest : public ::testing::Test {
protected:
    EmojiListTest() { emoji_test::registerJournal(journal); }

    void writeCatalogue(const std::string& contents) const {
        std::ofstream(home.bundle() / "registry.json") << contents;
    }

    quimbel::testing::TemporaryAppHome home;
    emoji_test::ServiceJournal journal;
};

TEST_F(EmojiListTest, CellsFollowTheSortAndEveryEntryKeepsACardOfItsOwn) {
    const std::string a = "00000000-0000-4000-8000-00000000000A";
    const std::string b = "00000000-0000-4000-8000-00000000000B";
    const std::string c = "00000000-0000-4000-8000-00000000000C";
    // Id b appears three times, with sorts 1, 1 and 0, and the entries are written out of sort
    // order.
    writeCatalogue(R"({"assets": [)" + entry(a, "three", 3) + "," + entry(b, "one", 1) + "," + entry(c, "two", 2) + "," +
                   entry(b, "one again", 1) + "," + entry(b, "one more", 0) + "]}");
    EmojiList list;
    ASSERT_EQ(list.emojiRegistry()->assets.size(), 5u);
    EXPECT_EQ(list.emojiRegistry()->assets.front().name, "three") << "the catalogue keeps the file's order";

    std::vector<std::string> names;
    std::vector<std::string> identities;
    for (const auto& cell : list.cells()) {
        names.push_back(cell.asset.name);
        identities.push_back(cell.identity);
    }
    // Cells go by ascending sort, and equal sorts keep file order: "one more" (0), "one" and "one
    // again" (both 1), "two" (2), "three" (3).
    EXPECT_EQ(names, (std::vector<std::string>{"one more", "one", "one again", "two", "three"}));
    // The repeated id is told apart by its occurrence in the catalogue, whatever the sort.
    EXPECT_EQ(identities, (std::vector<std::string>{b + "#3", b, b + "#2", c, a}));
}

TEST_F(EmojiListTest, AnUnusableCatalogueGivesAnEmptyGridSilently) {
    struct Case {
        const char* what;
        std::optional<std::string> contents;
    };
    for (const Case& test : {Case{"no catalogue", std::nullopt}, Case{"no entries", R"({"assets": []})"},
                             Case{"not JSON", "{assets"}, Case{"a bad entry", R"({"assets": [{"id": "x"}]})"},
                             Case{"empty file", ""}}) {
        SCOPED_TRACE(test.what);
        // The file is removed before each case so that one case's catalogue never carries into the
        // next.
        std::filesystem::remove(home.bundle() / "registry.json");
        if (test.contents) writeCatalogue(*test.contents);
        foundation::LogCapture logs;
        EmojiList list;
        EXPECT_TRUE(list.emojiRegistry()->assets.empty());
        EXPECT_TRUE(list.cells().empty());
        // An unusable catalogue writes no log lines and makes no service calls.
        EXPECT_TRUE(logs.lines().empty());
        EXPECT_TRUE(journal.entries().empty());
    }
}

// A catalogue over the 1 MiB document limit is not read: the grid is empty, and an error line
// names the file.
TEST_F(EmojiListTest, ACatalogueOverTheDocumentLimitGivesAnEmptyGridWithALine) {
    const std::string catalogue = R"({"assets": [)" + entry("00000000-0000-4000-8000-00000000000A", "one", 1) + "]}";
    // The catalogue is padded with spaces to 1 MiB + 1 = 1048577 bytes. Trailing whitespace is
    // still valid JSON, so only the size can cause the refusal.
    writeCatalogue(catalogue + std::string((1 << 20) + 1 - catalogue.size(), ' '));
    foundation::LogCapture logs;
    EmojiList list;
    EXPECT_TRUE(list.emojiRegistry()->assets.empty());
    EXPECT_EQ(logs.messages(), std::vector<std::string>{"Ignoring the document " + (home.bundle() / "registry.json").string() +
                                                        ": larger than 1048576 bytes"});
}

TEST_F(EmojiListTest, SelectingAnEntrySendsOneEventAndChangesNothing) {
    home.copyResource("registry.json");
    EmojiList list;
    ASSERT_FALSE(list.emojiRegistry()->assets.empty());
    const auto cellsBefore = list.cells();
    int changes = 0;
    concurrency::CancellableSet subscriptions;
    // Counts objectWillChange emissions, to show that selecting publishes no change.
    list.objectWillChange().sink([&](auto) { ++changes; }).store(subscriptions);

    // The third cell in sorted order.
    const auto& picked = cellsBefore[2].asset;
    list.emojiSelected(picked);
    EXPECT_EQ(journal.events(), (std::vector<common::AnalyticsEvent>{emoji_test::emojiEvent("EmojiSelected", picked.name)}));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.cells(), cellsBefore);
}

}  // namespace
