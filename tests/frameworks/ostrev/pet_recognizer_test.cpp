/*
 * Tests PetRecognizer, built over two weighted phrases, by scripting the shared random source so
 * that each stop() picks a known phrase. The fixture installs a ScriptedDraws for each test and
 * clears it in TearDown, and the log capture checks the recognizer's messages and their order.
 */
#include "ostrev/pet_recognizer.hpp"

#include <cmath>
#include <deque>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "await.hpp"
#include "foundation/logger.hpp"
#include "foundation/random_source.hpp"

namespace {

using concurrency::Future;
using testing::ElementsAre;

// Every draw gives the next r of the script, as unitDouble() reads it.
class ScriptedDraws final : public foundation::RandomSource {
public:
    explicit ScriptedDraws(std::deque<double> draws) : draws_(std::move(draws)) {}
    std::uint64_t next() override {
        std::lock_guard lock(mutex_);
        double r = draws_.front();
        draws_.pop_front();
        // r is scaled to 53 bits and placed in the top 53 bits of the draw; for example, r = 0.5
        // gives 2^52 shifted left by 11, which is 2^63.
        return static_cast<std::uint64_t>(std::ldexp(r, 53)) << 11;
    }

private:
    std::mutex mutex_;
    std::deque<double> draws_;
};

class PetRecognizerTest : public testing::Test {
protected:
    void draws(std::deque<double> script) {
        foundation::RandomSource::setShared(std::make_shared<ScriptedDraws>(std::move(script)));
    }
    void TearDown() override { foundation::RandomSource::setShared(nullptr); }

    std::shared_ptr<ostrev::PetRecognizer> recognizer =
        ostrev::PetRecognizer::make(std::vector<ostrev::Phrase>{{"Feed me", 0.5}, {"Pet me", 0.3}});
    foundation::LogCapture log;
};

TEST_F(PetRecognizerTest, StopAnswersTheFutureWithTheWeightedChoice) {
    // 0.6 is past the first running sum of 0.5 and below the second of 0.8, so the second phrase
    // is chosen.
    draws({0.6});
    Future<std::string> future = awaitResult(recognizer->start());
    awaitResult(recognizer->stop());
    EXPECT_EQ(awaitResult(future.value()), "Pet me");
    EXPECT_THAT(log.messages("PetRecognizer"), ElementsAre("Starting pet recognizer", "Stopping pet recognizer",
                                                           "Recognition finished, sending \"Pet me\""));
}

TEST_F(PetRecognizerTest, SubscribersHearOnlyTheFirstPhrase) {
    // The first stop draws 0.1 and picks "Feed me"; the second draws 0.6 and picks "Pet me", which
    // reaches only the log because the future has already completed.
    draws({0.1, 0.6});
    Future<std::string> future = awaitResult(recognizer->start());
    std::mutex mutex;
    std::vector<std::string> heard;
    int completions = 0;
    auto subscription = future.sink(
        [&](const auto&) {
            std::lock_guard lock(mutex);
            ++completions;
        },
        [&](const std::string& phrase) {
            std::lock_guard lock(mutex);
            heard.push_back(phrase);
        });
    awaitResult(recognizer->stop());
    awaitResult(recognizer->stop());
    // Taken so the reads below do not race with the sink's callbacks.
    std::lock_guard lock(mutex);
    EXPECT_THAT(heard, ElementsAre("Feed me"));
    EXPECT_EQ(completions, 1);
    // The second stop still drew and said its phrase.
    EXPECT_TRUE(log.contains("Recognition finished, sending \"Pet me\""));
}

TEST_F(PetRecognizerTest, StopWithoutStartOnlyDrawsAndLogs) {
    draws({0.9, 0});  // past both weights: the uniform fallback picks index 0
    awaitResult(recognizer->stop());
    EXPECT_THAT(log.messages("PetRecognizer"),
                ElementsAre("Stopping pet recognizer", "Recognition finished, sending \"Feed me\""));
}

TEST_F(PetRecognizerTest, ANewStartReplacesTheEarlierFuture) {
    // One draw, because only the single stop() picks a phrase.
    draws({0.1});
    Future<std::string> earlier = awaitResult(recognizer->start());
    Future<std::string> later = awaitResult(recognizer->start());
    awaitResult(recognizer->stop());
    EXPECT_EQ(awaitResult(later.value()), "Feed me");
    EXPECT_FALSE(earlier.result().has_value());
}

TEST_F(PetRecognizerTest, AnEmptyVocabularyAnswersWithEmptyText) {
    // No draws are scripted, since with no phrases there is nothing to weight.
    auto silent = ostrev::PetRecognizer::make(std::vector<ostrev::Phrase>{});
    Future<std::string> future = awaitResult(silent->start());
    awaitResult(silent->stop());
    EXPECT_EQ(awaitResult(future.value()), "");
}

}  // namespace
