/*
 * Checks the emoji catalogue's keyword search. Matching lower-cases the words but not the
 * keywords, and hits are ranked by how many words they match. When nothing matches, one candidate
 * is picked from a digest of the words. Entries built with a false fourth argument to entry() are
 * never candidates, neither as hits nor for the fallback, and a catalogue with no candidate
 * returns nothing. The helpers build catalogues whose only outcome is the fallback, and turn
 * results into name#rank texts so one vector comparison checks them.
 */
#include <gtest/gtest.h>

#include "emoji/emoji_registry.hpp"
#include "emoji_fixtures.hpp"

namespace {

using emoji_test::entry;
using quimbel::EmojiRegistry;
using quimbel::SearchResult;

// `count` candidates whose keywords match nothing, with an entry kept out of the translator
// before and between them: the fallback counts candidates only.
EmojiRegistry fallbackCatalogue(int count) {
    // Entries 100 and 101 sit before and right after Candidate 0. Since the fallback counts
    // candidates only, a position p always names "Candidate p", wherever the excluded entries are
    // placed.
    EmojiRegistry registry;
    registry.assets.push_back(entry(100, "Out", {"zzz"}, false));
    for (int i = 0; i < count; ++i) {
        registry.assets.push_back(entry(i, "Candidate " + std::to_string(i), {"zzz"}));
        if (i == 0) registry.assets.push_back(entry(101, "Also out", {"zzz"}, false));
    }
    return registry;
}

std::vector<std::string> names(const std::vector<SearchResult>& results) {
    std::vector<std::string> picked;
    // Each result becomes name#rank, e.g. Second#3 for an asset matching three words, so order,
    // names and ranks are compared at once.
    for (const auto& result : results) picked.push_back(result.asset.name + "#" + std::to_string(result.rank));
    return picked;
}

TEST(EmojiSearchTest, FallbackPicksFromTheDigestOfTheJoinedWords) {
    struct Case {
        std::vector<std::string> words;
        // positions[count - 3] is the candidate expected when there are 3, 4 or 5 candidates.
        int positions[3];  // with 3, 4 and 5 candidates
    };
    const Case cases[] = {
        {{"abc"}, {1, 2, 2}},
        {{}, {1, 3, 2}},
        {{""}, {1, 3, 2}},
        {{"hello", "world"}, {2, 3, 1}},
    };
    for (const auto& [words, positions] : cases) {
        for (int count = 3; count <= 5; ++count) {
            SCOPED_TRACE(testing::PrintToString(words) + " among " + std::to_string(count));
            // A fresh catalogue each time. The fallback gives exactly one result, with rank 0
            // since no keyword matched.
            const auto results = fallbackCatalogue(count).search(words);
            ASSERT_EQ(results.size(), 1u);
            EXPECT_EQ(results[0].rank, 0);
            EXPECT_EQ(results[0].asset.name, "Candidate " + std::to_string(positions[count - 3]));
        }
    }
}

TEST(EmojiSearchTest, FallbackMagnitudeCoversTheMostNegativeValue) {
    struct Case {
        std::array<std::uint8_t, 8> prefix;
        std::size_t candidates;
        std::size_t position;
    };
    // Each prefix fills the first 8 of the 32 digest bytes, and the rest stay zero. The expected
    // position is the magnitude of the signed value in the comment, taken modulo the candidate
    // count. For the most negative value, whose magnitude does not fit a signed 64-bit integer,
    // 2^63 mod 3 = 2 and 2^63 mod 5 = 3. For -1 it is 1 mod 7 = 1, and for 2^63 - 1 it is (2^63 -
    // 1) mod 10 = 7.
    const Case cases[] = {
        {{0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea}, 3, 1},  // -1527000031757436742
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 3, 2},  // -2^63: 2^63 mod 3
        {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 5, 3},
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, 7, 1},  // -1
        {{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}, 10, 7},  // 2^63 - 1
    };
    for (const auto& [prefix, candidates, position] : cases) {
        std::array<std::uint8_t, 32> digest{};
        std::copy(prefix.begin(), prefix.end(), digest.begin());
        EXPECT_EQ(quimbel::fallbackPosition(digest, candidates), position);
    }
}

TEST(EmojiSearchTest, WordsAreLowerCasedKeywordsAreNot) {
    EmojiRegistry registry;
    registry.assets = {
        entry(0, "Lower", {"cat", "kitty"}),
        entry(1, "Upper", {"Cat"}),
        entry(2, "Accent", {"caf\xC3\xA9", "stra\xC3\x9F" "e", "\xC3\xA9" "cole", "i"}),
    };
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> found;
    };
    const Case cases[] = {
        {{"Cat"}, {"Lower#1"}},
        {{"CAT", "cat"}, {"Lower#2"}},
        {{"cat", "kitty", "dog"}, {"Lower#2"}},
        {{"Cafe\xCC\x81"}, {"Accent#1"}},         // decomposed word, composed keyword
        {{"STRA\xC3\x9F" "E"}, {"Accent#1"}},     // ß has no single lower-case change
        {{"\xC3\x89" "COLE", "I"}, {"Accent#2"}},  // É and I: the same in every language
    };
    for (const auto& [words, found] : cases) {
        SCOPED_TRACE(testing::PrintToString(words));
        // {"CAT", "cat"} scores 2: each word is lower-cased to "cat" and counted on its own.
        // "Upper", whose only keyword is "Cat", never appears in any expected list.
        EXPECT_EQ(names(registry.search(words)), found);
    }
    // A keyword written with a capital never matches; punctuation is part of the word.
    for (const std::vector<std::string>& misses : {std::vector<std::string>{"Cat!"}, {"cat!"}, {" cat"}}) {
        // A miss falls back to one rank-0 result rather than an empty list, so these rows check
        // size 1 and rank 0 instead of emptiness.
        const auto results = registry.search(misses);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].rank, 0);
    }
}

TEST(EmojiSearchTest, HitsComeHighestRankFirstTiesInCatalogueOrder) {
    EmojiRegistry registry;
    registry.assets = {
        entry(0, "First", {"a", "b"}),
        entry(1, "Hidden", {"a", "b", "c"}, false),
        entry(2, "Second", {"a", "b", "c"}),
        entry(3, "Third", {"b", "c"}),
        entry(4, "Unmatched", {"z"}),
    };
    // Hidden matches all three words but is not a candidate, so it is left out. Second leads with
    // 3, First and Third tie at 2 in catalogue order, and Unmatched, scoring 0, is dropped because
    // there are hits.
    EXPECT_EQ(names(registry.search({"a", "b", "c"})), (std::vector<std::string>{"Second#3", "First#2", "Third#2"}));
    // The same words give the same answer every time.
    EXPECT_EQ(registry.search({"a", "b", "c"}), registry.search({"a", "b", "c"}));
}

TEST(EmojiSearchTest, NoCandidateMeansNoResult) {
    EmojiRegistry empty;
    EXPECT_TRUE(empty.search({"cat"}).empty());
    EmojiRegistry silent;
    silent.assets = {entry(0, "Out", {"cat"}, false), entry(1, "Also out", {"dog"}, false)};
    // With no candidate even the fallback has nothing to pick from, for any words, including none.
    EXPECT_TRUE(silent.search({"cat"}).empty());
    EXPECT_TRUE(silent.search({}).empty());
}

}  // namespace
