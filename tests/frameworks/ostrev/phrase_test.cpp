/*
 * Tests decoding phrases from JSON and choosing a phrase by weight. Decoding must keep entries in
 * order and must reject the whole document when any entry is bad. weightedPhraseIndex is checked
 * by comparing draws against running sums, and choosePhraseIndex by its fallback to a uniform
 * index taken from a ScriptedRandom. The shipped vocabulary is decoded as a last check.
 */
#include "ostrev/phrase.hpp"

#include <cmath>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/bundle.hpp"

namespace {

using ostrev::Phrase;

// Names each phrase p0, p1, and so on by its position, so only the weights matter to a case.
std::vector<Phrase> weights(std::initializer_list<double> probabilities) {
    std::vector<Phrase> phrases;
    for (double probability : probabilities)
        phrases.push_back(Phrase{"p" + std::to_string(phrases.size()), probability});
    return phrases;
}

// Hands out the 64-bit draws it was given, in order.
class ScriptedRandom final : public foundation::RandomSource {
public:
    explicit ScriptedRandom(std::deque<std::uint64_t> draws) : draws_(std::move(draws)) {}
    // The draw that unitDouble() turns into r.
    static std::uint64_t forUnit(double r) { return static_cast<std::uint64_t>(std::ldexp(r, 53)) << 11; }
    std::uint64_t next() override {
        std::uint64_t draw = draws_.front();
        draws_.pop_front();
        return draw;
    }
    // Lets a test show how many draws a choice consumed.
    std::size_t remaining() const { return draws_.size(); }

private:
    std::deque<std::uint64_t> draws_;
};

TEST(PhraseDecoding, KeepsTextsWeightsAndOrder) {
    // The extra "mood" key is ignored, non-ASCII text is kept as it is, and the integer 1 is read
    // as the weight 1.0.
    auto phrases = ostrev::decodePhrases(
        R"([{"text": "Feed me", "probability": 0.25, "mood": "grumpy"}, {"text": "Привет", "probability": 1}])");
    ASSERT_EQ(phrases.size(), 2u);
    EXPECT_EQ(phrases[0].text, "Feed me");
    EXPECT_DOUBLE_EQ(phrases[0].probability, 0.25);
    EXPECT_EQ(phrases[1].text, "Привет");
    EXPECT_DOUBLE_EQ(phrases[1].probability, 1.0);
    EXPECT_TRUE(ostrev::decodePhrases("[]").empty());
}

TEST(PhraseDecoding, OneBadEntryFailsTheWholeDocument) {
    // A probability nested 100,000 arrays deep must still end in PhraseDecodingError.
    const std::string deep = "[{\"text\": \"a\", \"probability\": " + std::string(100'000, '[') +
                             std::string(100'000, ']') + "}]";
    for (const std::string& document : std::vector<std::string>{
             deep,
             R"([{"text": "a", "probability": 0.5}, {"probability": 0.5}])",
             R"([{"text": "a"}])",
             R"([{"text": 7, "probability": 0.5}])",
             R"([{"text": "a", "probability": "0.5"}])",
             R"([{"text": "a", "probability": null}])",
             R"(["a"])",
             R"({"text": "a", "probability": 0.5})",
             R"([{"text": "a", "probability": 0.5})",
             std::string(),
         }) {
        // Only the first 80 characters are printed, so the deep document does not flood the
        // failure message.
        EXPECT_THROW(ostrev::decodePhrases(document), ostrev::PhraseDecodingError) << document.substr(0, 80);
    }
}

TEST(WeightedPhraseChoice, TakesTheFirstRunningSumAboveTheDraw) {
    struct Case {
        std::vector<Phrase> phrases;
        double r;
        std::optional<std::size_t> chosen;
    };
    // With weights 0.5 and 0.3 the running sums are 0.5 and 0.8. Draws below 0.5 pick index 0,
    // draws from 0.5 up to just below 0.8 pick index 1, and draws of 0.8 or more pick nothing.
    const Case cases[] = {
        {weights({0.5, 0.3}), 0.0, 0},
        {weights({0.5, 0.3}), 0.4999, 0},
        {weights({0.5, 0.3}), 0.5, 1},  // a draw equal to a running sum is past that phrase
        {weights({0.5, 0.3}), 0.7999, 1},
        {weights({0.5, 0.3}), 0.8, std::nullopt},
        {weights({0.5, 0.3}), 0.95, std::nullopt},
        {weights({1.0, 0.3}), 0.9999999, 0},  // a first weight of 1 leaves nothing for later phrases
        {weights({1.5, 0.3}), 0.9999999, 0},
        {weights({0.0, 0.0}), 0.0, std::nullopt},
        {weights({-0.2, 0.5}), 0.1, 1},  // a negative weight has no slice and lowers the sums after it
        {weights({0.1}), 0.5, std::nullopt},
        {weights({0.7, 0.2, 0.1}), 0.9999999999999999, std::nullopt},  // the float sum of 1 stays at 0.9999999999999999
        {{}, 0.3, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ostrev::weightedPhraseIndex(c.phrases, c.r), c.chosen) << "r = " << c.r;
}

TEST(WeightedPhraseChoice, FallsBackToAnUnbiasedUniformIndex) {
    auto phrases = weights({0.5, 0.3});
    // r = 0.9 is past every phrase; the uniform index then comes from the next draw.
    ScriptedRandom fallback({ScriptedRandom::forUnit(0.9), 1});
    EXPECT_EQ(ostrev::choosePhraseIndex(phrases, fallback), 1u);
    // Both draws were used: one by the weighted pass and one by the fallback.
    EXPECT_EQ(fallback.remaining(), 0u);

    // 0.6 lands on a weighted phrase, so the single scripted draw is enough.
    ScriptedRandom weighted({ScriptedRandom::forUnit(0.6)});
    EXPECT_EQ(ostrev::choosePhraseIndex(phrases, weighted), 1u);

    auto single = weights({0.01});
    // With one phrase, the fallback returns index 0 whatever the second draw holds.
    ScriptedRandom any({ScriptedRandom::forUnit(0.99), 12345});
    EXPECT_EQ(ostrev::choosePhraseIndex(single, any), 0u);

    ScriptedRandom unused({});
    EXPECT_EQ(ostrev::choosePhraseIndex({}, unused), std::nullopt);
}

TEST(ShippedVocabulary, DecodesIntoManyWeightedPhrases) {
    auto url = foundation::Bundle::main().url("vocabulary", "json");
    ASSERT_TRUE(url.has_value());
    std::ifstream file(url->path());
    std::stringstream text;
    text << file.rdbuf();
    auto phrases = ostrev::decodePhrases(text.str());
    EXPECT_GE(phrases.size(), 40u);
    double sum = 0;
    for (const auto& phrase : phrases) {
        EXPECT_FALSE(phrase.text.empty());
        EXPECT_GT(phrase.probability, 0.0) << phrase.text;
        sum += phrase.probability;
    }
    // The weights must sum to 1 within 1e-9, so a draw falls past every phrase only in the float
    // shortfall that the 0.7, 0.2, 0.1 case shows.
    EXPECT_NEAR(sum, 1.0, 1e-9);
}

}  // namespace
