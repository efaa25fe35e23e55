/*
 * Exercises the reactive layer. Future and Promise deliver one result to subscribers and to
 * awaiting coroutines, and Published announces through objectWillChange. The Publisher operators
 * receiveOn, merge, map, compactMap, measureInterval and zip are checked against
 * PassthroughSubject and CurrentValueSubject sources. Received gathers what a sink sees into
 * vectors, so each test compares whole sequences of values and completions. One test races
 * subscription against resolution on two threads for 200,000 futures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/future.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/observable.hpp"
#include "concurrency/subject.hpp"
#include "concurrency/task.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

// What a subscriber saw: values, then how the stream ended ("finished" or the error).
template <typename T, typename E>
struct Received {
    // Values in arrival order; the tests expect completions to hold at most one entry, "finished"
    // or the error text.
    std::vector<T> values;
    std::vector<std::string> completions;

    // The returned Cancellable keeps the subscription alive; the sinks capture this, so the
    // Received must outlive it.
    Cancellable subscribe(const Publisher<T, E>& publisher) {
        return publisher.sink(
            [this](const Completion<E>& completion) {
                if (completion.isFinished()) {
                    completions.push_back("finished");
                } else {
                    completions.push_back(completion.error());
                }
            },
            [this](const T& value) { values.push_back(value); });
    }
};

// Outcome of awaiting a future in a coroutine: the value or the thrown error text, with done set
// once either is recorded.
struct Awaited {
    std::optional<int> value;
    std::string error;
    bool done = false;
};

// A failed future throws its error value itself, here a std::string, which is caught to record it.
asio::awaitable<void> awaitValue(Future<int, std::string> future, std::shared_ptr<Awaited> awaited) {
    try {
        awaited->value = co_await future.value();
    } catch (const std::string& error) {
        awaited->error = error;
    }
    awaited->done = true;
}

// Only the first resolve counts, so succeed(8) and fail after succeed(7) are ignored. A subscriber
// or waiter arriving after resolution gets the stored 7 and the finished completion.
TEST(Future, DeliversItsFirstResultOnceAndReplaysItToLateSubscribers) {
    auto [future, promise] = Future<int, std::string>::make();
    Received<int, std::string> early;
    auto earlySubscription = early.subscribe(future.publisher());
    auto awaited = std::make_shared<Awaited>();
    spawn(MainActor::shared().executor(), awaitValue(future, awaited));
    // Nothing is resolved yet, so the spawned waiter stays suspended.
    MainActor::shared().runUntilIdle();
    EXPECT_FALSE(awaited->done);

    promise.succeed(7);
    promise.succeed(8);
    promise.fail("too late");
    // Runs the resumed waiter on the main actor so its result is recorded.
    MainActor::shared().runUntilIdle();

    Received<int, std::string> late;
    auto lateSubscription = late.subscribe(future.publisher());
    for (const auto* received : {&early, &late}) {
        EXPECT_EQ(received->values, std::vector<int>{7});
        EXPECT_EQ(received->completions, std::vector<std::string>{"finished"});
    }
    EXPECT_EQ(awaited->value, 7);

    // A late waiter gets the stored value too.
    auto lateAwaited = std::make_shared<Awaited>();
    spawn(MainActor::shared().executor(), awaitValue(future, lateAwaited));
    MainActor::shared().runUntilIdle();
    EXPECT_EQ(lateAwaited->value, 7);
}

TEST(Future, AFailureReachesSubscribersAndWaiters) {
    // The constructor runs the body with the promise at once, so the future has already failed
    // before anyone subscribes.
    Future<int, std::string> future([](Promise<int, std::string> promise) { promise.fail("no network"); });
    Received<int, std::string> late;
    auto subscription = late.subscribe(future.publisher());
    auto awaited = std::make_shared<Awaited>();
    spawn(MainActor::shared().executor(), awaitValue(future, awaited));
    MainActor::shared().runUntilIdle();

    EXPECT_TRUE(late.values.empty());
    EXPECT_EQ(late.completions, std::vector<std::string>{"no network"});
    EXPECT_EQ(awaited->error, "no network");
    EXPECT_FALSE(awaited->value);
}

// Waits for `condition`, spinning for a while before giving the processor away: the two
// threads of a race should run together.
void spinUntil(const std::function<bool()>& condition) {
    // Busy-waits for the first 10,000 turns, then yields on each turn so a waiting thread cannot
    // starve the other on a loaded machine.
    for (int turn = 0; !condition(); ++turn) {
        if (turn > 10'000) std::this_thread::yield();
    }
}

TEST(Future, ASubscriberRacingTheResolveGetsTheValueAndTheCompletion) {
    // One thread makes futures and subscribes to each as soon as it has handed its promise to
    // the other thread, which resolves it at once: many subscriptions meet their resolve. Each
    // subscriber gets the value and then the completion, whichever of the two came first.
    constexpr int runs = 200'000;
    // Promises live in a ring of inFlight slots indexed by run % inFlight, so the producer can be
    // at most inFlight runs ahead of the resolver.
    constexpr int inFlight = 64;  // promises handed over and not yet resolved, at most
    struct Seen {
        std::atomic<int> values{0};
        std::atomic<int> completions{0};
        std::atomic<bool> valueBeforeCompletion{false};
    };
    std::vector<Seen> seen(runs);
    std::vector<std::optional<Promise<int>>> promises(inFlight);
    std::vector<Cancellable> subscriptions(inFlight);
    // Both counters start at -1, meaning no run yet. Each holds the last run index handed over or
    // resolved.
    std::atomic<int> handedOver{-1};
    std::atomic<int> resolved{-1};
    std::thread resolver([&] {
        for (int run = 0; run < runs; ++run) {
            // The resolver waits until the producer has stored this run's promise before resolving
            // it.
            spinUntil([&] { return handedOver.load() >= run; });
            promises[run % inFlight]->succeed(run);
            resolved.store(run);
        }
    });
    for (int run = 0; run < runs; ++run) {
        // A slot is reused only after its previous promise was resolved. At run 64 the producer
        // waits for resolved >= 0, so slot 0's promise from run 0 is done.
        spinUntil([&] { return resolved.load() >= run - inFlight; });
        auto [future, promise] = Future<int>::make();
        promises[run % inFlight] = promise;
        // The promise is published before sink is called, so the resolve can land before, during
        // or after the subscription.
        handedOver.store(run);
        Seen& subscriber = seen[run];
        // Each callback writes only to its run's atomics, because either thread may run it.
        subscriptions[run % inFlight] = future.sink(
            [&subscriber](const Completion<Never>&) {
                // Records whether the value had already arrived when the completion came.
                subscriber.valueBeforeCompletion = subscriber.values.load() == 1;
                ++subscriber.completions;
            },
            [&subscriber](const int&) { ++subscriber.values; });
    }
    resolver.join();
    // Cleared only after join, so no subscription ends while the resolver may still deliver to it.
    subscriptions.clear();

    int lost = 0;
    for (const Seen& subscriber : seen) {
        // A run is lost if its subscriber missed or repeated the value or the completion, or saw
        // the completion first.
        if (subscriber.values != 1 || subscriber.completions != 1 || !subscriber.valueBeforeCompletion) ++lost;
    }
    EXPECT_EQ(lost, 0);
}

class Profile : public ObservableObject {
public:
    // Published is given its owner so that each change can announce through the owner's
    // objectWillChange.
    Published<int> score{*this, 0};
};

TEST(Published, AChangeReachesItsSubscriberOnceAnnouncedBeforeItIsStored) {
    Profile profile;
    std::vector<int> valuesSeenAtAnnouncement;
    // Reading score inside the announcement shows the old value, which proves the announcement
    // precedes the store.
    auto announcements = profile.objectWillChange().sink(
        [&](const std::monostate&) { valuesSeenAtAnnouncement.push_back(profile.score); });
    std::vector<int> values;
    // The publisher sends the current value 0 on subscription, then each stored value.
    auto changes = profile.score.publisher().sink([&](const int& value) { values.push_back(value); });

    profile.score = 5;
    // modify counts as one change: one announcement, which still sees 5, and one published value,
    // 7.
    profile.score.modify([](int& score) { score += 2; });

    EXPECT_EQ(valuesSeenAtAnnouncement, (std::vector<int>{0, 5}));
    EXPECT_EQ(values, (std::vector<int>{0, 5, 7}));
    EXPECT_EQ(profile.score.get(), 7);
}

TEST(Publisher, ReceiveOnDeliversInOrderOnTheExecutorAndNothingAfterCancel) {
    PassthroughSubject<int> subject;
    std::vector<int> values;
    bool allOnMainThread = true;
    // receiveOn posts each value to the main actor's executor instead of delivering it on the
    // sending thread.
    auto subscription = subject.publisher().receiveOn(MainActor::shared().executor()).sink([&](const int& value) {
        values.push_back(value);
        allOnMainThread = allOnMainThread && MainActor::shared().isCurrentThread();
    });

    std::thread producer([&] {
        for (int i = 0; i < 200; ++i) subject.send(i);
    });
    // Joining guarantees every send has happened before the check that none has been delivered
    // yet.
    producer.join();
    EXPECT_TRUE(values.empty());  // posted, not yet delivered
    MainActor::shared().runUntilIdle();
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(values, expected);
    EXPECT_TRUE(allOnMainThread);

    // Values already posted when the subscription ends are not delivered.
    subject.send(1000);
    subscription.cancel();
    subject.send(1001);
    MainActor::shared().runUntilIdle();
    EXPECT_EQ(values.size(), 200u);
}

TEST(Publisher, MergeInterleavesValuesAndEndsWhenBothFinishOrOneFails) {
    PassthroughSubject<int, std::string> left;
    PassthroughSubject<int, std::string> right;
    Received<int, std::string> merged;
    auto subscription = merged.subscribe(left.publisher().merge(right.publisher()));
    left.send(1);
    right.send(2);
    left.send(3);
    left.finish();
    right.send(4);
    // The left side finishing alone does not end the merge, since the right can still send.
    EXPECT_TRUE(merged.completions.empty());
    right.finish();
    EXPECT_EQ(merged.values, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(merged.completions, std::vector<std::string>{"finished"});

    PassthroughSubject<int, std::string> healthy;
    PassthroughSubject<int, std::string> failing;
    Received<int, std::string> failed;
    auto failedSubscription = failed.subscribe(healthy.publisher().merge(failing.publisher()));
    // A failure on either side ends the merge at once; later values and finishes are dropped.
    failing.fail("broken");
    healthy.send(5);
    healthy.finish();
    EXPECT_TRUE(failed.values.empty());
    EXPECT_EQ(failed.completions, std::vector<std::string>{"broken"});
}

TEST(Publisher, OperatorsTransformAndFilterAndCancellablesEndSubscriptions) {
    // The subject starts at 1 and sends its current value to each new subscriber.
    CurrentValueSubject<int> subject(1);
    std::vector<std::string> texts;
    CancellableSet subscriptions;
    subject.publisher()
        .map([](const int& value) { return value * 10; })
        .compactMap([](const int& value) -> std::optional<std::string> {
            // Traced: 1 becomes 10 and is dropped, 2 becomes 20 and is kept, 3 gives 30 and is
            // dropped, 4 gives 40 and is kept.
            if (value % 20 != 0) return std::nullopt;
            return std::to_string(value);
        })
        .sink([&](const std::string& text) { texts.push_back(text); })
        .store(subscriptions);
    subject.send(2);
    subject.send(3);
    subject.send(4);
    // Clearing the set ends the subscription, so 6 produces no text.
    subscriptions.clear();
    subject.send(6);
    EXPECT_EQ(texts, (std::vector<std::string>{"20", "40"}));

    std::vector<int> values;
    {
        // A new subscriber first gets the current value 6, then 7. The Cancellable leaving scope
        // ends the subscription, so 8 is missed.
        auto subscription = subject.publisher().sink([&](const int& value) { values.push_back(value); });
        subject.send(7);
    }
    subject.send(8);
    EXPECT_EQ(values, (std::vector<int>{6, 7}));
}

TEST(Publisher, MeasureIntervalGivesTheTimeSinceThePreviousValueFromTheSubscriptionOn) {
    // Virtual time makes every measured interval exact; the shared clock is reset when time leaves
    // scope.
    testing::VirtualTime time;
    using std::chrono::milliseconds;
    PassthroughSubject<std::string> transcripts;
    time.advance(milliseconds(700));  // before the subscription: not counted

    std::vector<std::pair<std::string, Duration>> received;
    bool finished = false;
    // Zipping the transcripts with their own measured intervals pairs each text with the time
    // since the previous value, or since the subscription for the first one.
    auto subscription =
        transcripts.publisher()
            .zip(transcripts.publisher().measureInterval(time.clock()))
            .sink([&](const Completion<Never>&) { finished = true; },
                  [&](const std::pair<std::string, Duration>& value) { received.push_back(value); });
    time.advance(milliseconds(1500));
    transcripts.send("hello");
    // Sent with no time advanced, so its interval is zero.
    transcripts.send("hello there");
    time.advance(milliseconds(250));
    transcripts.send("hello there cat");
    // Finishing the source finishes both sides of the zip, so it completes.
    transcripts.finish();

    const std::vector<std::pair<std::string, Duration>> expected{
        {"hello", milliseconds(1500)}, {"hello there", milliseconds(0)}, {"hello there cat", milliseconds(250)}};
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(finished);
}

TEST(Publisher, ZipPairsValuesInOrderAndEndsWhenNoPartnerCanCome) {
    // Each step sends on the left (l) or the right (r) side, finishes one (L, R) or fails one
    // (!l, !r).
    struct Case {
        std::vector<std::string> steps;
        std::vector<std::string> pairs;
        std::vector<std::string> completions;
    };
    // Traces: in the second case l2 still waits and the right can send, so nothing ends. In the
    // third, r2 pairs l2, leaving the finished left with nothing queued. In the fourth, r1 can
    // never pair. In the fifth, the right finishes empty, so the zip ends before l1 and r1. In the
    // last, 1/1 pairs before the left fails, and the right's failure comes too late.
    const std::vector<Case> cases{
        {{"l1", "l2", "r1", "l3", "r2"}, {"1/1", "2/2"}, {}},
        // A finished side's waiting values still pair; it ends the zip once they have.
        {{"l1", "l2", "L", "r1"}, {"1/1"}, {}},
        {{"l1", "l2", "L", "r1", "r2"}, {"1/1", "2/2"}, {"finished"}},
        {{"r1", "L"}, {}, {"finished"}},
        {{"R", "l1", "r1"}, {}, {"finished"}},
        // A failure ends it at once, waiting values dropped; nothing comes after.
        {{"l1", "!r", "r1", "L"}, {}, {"right broke"}},
        {{"r1", "l1", "!l", "!r"}, {"1/1"}, {"left broke"}},
    };
    // Fresh subjects and a fresh subscription for each case, so no state carries over between
    // cases.
    for (const Case& test : cases) {
        PassthroughSubject<int, std::string> left;
        PassthroughSubject<std::string, std::string> right;
        Received<std::pair<int, std::string>, std::string> zipped;
        auto subscription = zipped.subscribe(left.publisher().zip(right.publisher()));
        // Each step maps to exactly one action. "L" and "R" are uppercase, so the lowercase send
        // checks skip them, and "!l" and "!r" start with '!'.
        for (const std::string& step : test.steps) {
            if (step == "L") left.finish();
            if (step == "R") right.finish();
            if (step == "!l") left.fail("left broke");
            if (step == "!r") right.fail("right broke");
            if (step[0] == 'l') left.send(std::stoi(step.substr(1)));
            if (step[0] == 'r') right.send(step.substr(1));
        }
        std::vector<std::string> pairs;
        for (const auto& [number, text] : zipped.values) pairs.push_back(std::to_string(number) + "/" + text);
        SCOPED_TRACE(::testing::PrintToString(test.steps));
        EXPECT_EQ(pairs, test.pairs);
        EXPECT_EQ(zipped.completions, test.completions);
    }
}

}  // namespace
}  // namespace concurrency
