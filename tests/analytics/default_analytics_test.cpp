/*
 * Tests the analytics facade that hands each event to its adapters: how it logs parameters, the
 * order in which adapters are asked and sent to, and what happens with debug mode, no adapters,
 * pending deliveries and a facade dropped during a delivery. Deliveries run off the test's thread,
 * so the tests watch recording adapters through a shared journal, hold a send at a gate to make
 * deliveries overlap, and use await and eventually to wait for actor operations and conditions
 * within five seconds.
 */
#include "analytics/default_analytics.hpp"

#include <cstdint>
#include <limits>

#include <asio/post.hpp>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "recording_library.hpp"

namespace {

using analytics_test::await;
using analytics_test::eventually;
using analytics_test::Gate;
using analytics_test::Journal;
using analytics_test::RecordingLibrary;
using common::AnalyticsEvent;
using common::AnalyticsParams;
using common::DefaultAnalytics;

// Builds an event with only a name and parameters; every other field keeps its default.
AnalyticsEvent named(std::string name, std::optional<AnalyticsParams> params = std::nullopt) {
    AnalyticsEvent event;
    event.analyticsName = std::move(name);
    event.analyticsParams = std::move(params);
    return event;
}

// Keeps only log lines under the facade's category, so other output cannot disturb the
// comparisons.
std::vector<std::string> facadeLines(const foundation::LogCapture& capture) {
    return capture.messages("DefaultAnalytics");
}

TEST(DefaultAnalyticsTest, DescribesEachParameterAsALabelledPair) {
    struct Case {
        AnalyticsParams params;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {{{"count", std::int64_t{3}}}, {R"(0:(key: "count", value: 3))"}},
        {{{"mode", "cat-human"}, {"duration", 2.5}},
         {R"(0:(key: "duration", value: 2.5))", R"(1:(key: "mode", value: "cat-human"))"}},
        {{{"duration", 100000.0}}, {R"(0:(key: "duration", value: 100000.0))"}},
        {{{"duration", 0.0}}, {R"(0:(key: "duration", value: 0.0))"}},
        {{{"duration", 0.1}}, {R"(0:(key: "duration", value: 0.1))"}},
        {{{"count", std::numeric_limits<std::int64_t>::min()}}, {R"(0:(key: "count", value: -9223372036854775808))"}},
        {{{"phrase", "say \"hi\"\\\n\tcat's\x1b"}}, {R"(0:(key: "phrase", value: "say \"hi\"\\\n\tcat\'s\u{1b}"))"}},
        {{{"emoji_name", "Мур 🐱"}}, {R"(0:(key: "emoji_name", value: "Мур 🐱"))"}},
    };
    for (const auto& [params, entries] : cases) {
        EXPECT_EQ(DefaultAnalytics::describe(params), entries);
    }
}

TEST(DefaultAnalyticsTest, LogsEachEventWithItsParameters) {
    foundation::LogCapture capture;
    Journal journal;
    auto analytics = std::make_shared<DefaultAnalytics>(
        DefaultAnalytics::Libraries{std::make_shared<RecordingLibrary>("A", journal)});

    analytics->send(named("AppLaunched", AnalyticsParams{{"count", std::int64_t{3}}}));
    analytics->send(named("EmojiScreenPresented"));
    // An empty parameter set logs like no parameters, without a bracketed list.
    analytics->send(named("SettingsPresented", AnalyticsParams{}));
    ASSERT_TRUE(journal.waitFor("A.sent(AppLaunched)"));
    ASSERT_TRUE(journal.waitFor("A.sent(EmojiScreenPresented)"));
    ASSERT_TRUE(journal.waitFor("A.sent(SettingsPresented)"));

    auto lines = facadeLines(capture);
    // Deliveries may log in any order, so the lines are sorted before comparing.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(Sending AppLaunched [0:(key: "count", value: 3)])",
                         "Sending EmojiScreenPresented",
                         "Sending SettingsPresented",
                     }));
}

TEST(DefaultAnalyticsTest, OverlappingDeliveriesEachKeepTheirOrderAndTheirSnapshot) {
    Journal journal;
    Gate gate;
    auto first = std::make_shared<RecordingLibrary>("A", journal);
    auto declining = std::make_shared<RecordingLibrary>("B", journal, std::set<std::string>{"Second"});
    auto last = std::make_shared<RecordingLibrary>("C", journal);
    // A's send of "First" blocks on the gate, keeping that delivery open while the rest of the
    // test runs.
    first->holdSend("First", gate);
    auto analytics = std::make_shared<DefaultAnalytics>(DefaultAnalytics::Libraries{first, declining, last});

    // "First" is held inside A.send, after its delivery took its snapshot of the adapters.
    analytics->send(named("First"));
    ASSERT_TRUE(journal.waitFor("A.send(First)"));

    // An adapter added now, and a second event delivered completely while the first waits.
    await(analytics->add({std::make_shared<RecordingLibrary>("D", journal)}));
    analytics->send(named("Second"));
    ASSERT_TRUE(journal.waitFor("D.sent(Second)"));
    // While First waits inside A, B and C have not been asked yet.
    EXPECT_EQ(journal.about("First"), (std::vector<std::string>{"A.accepts(First)", "A.send(First)"}));

    gate.open();
    ASSERT_TRUE(journal.waitFor("C.sent(First)"));
    // Once released, First goes on through B and C only, each asked then sent, in the order the
    // adapters were given; D, added after First was sent, never sees it.
    EXPECT_EQ(journal.about("First"), (std::vector<std::string>{
                                          "A.accepts(First)", "A.send(First)", "A.sent(First)",
                                          "B.accepts(First)", "B.send(First)", "B.sent(First)",
                                          "C.accepts(First)", "C.send(First)", "C.sent(First)",
                                      }));
    // B declines Second, so it is asked but not sent to; D, added before Second was sent, receives
    // it after C.
    EXPECT_EQ(journal.about("Second"), (std::vector<std::string>{
                                           "A.accepts(Second)", "A.send(Second)", "A.sent(Second)",
                                           "B.accepts(Second)",
                                           "C.accepts(Second)", "C.send(Second)", "C.sent(Second)",
                                           "D.accepts(Second)", "D.send(Second)", "D.sent(Second)",
                                       }));
}

TEST(DefaultAnalyticsTest, DebugModeLogsSkippedEventsAndDeliversNothing) {
    foundation::LogCapture capture;
    Journal journal;
    auto analytics = std::make_shared<DefaultAnalytics>(
        DefaultAnalytics::Libraries{std::make_shared<RecordingLibrary>("A", journal)});

    // setDebug returns an actor operation; awaiting it makes sure the switch is set before the
    // next send.
    await(analytics->setDebug(true));
    analytics->send(named("AppLaunched", AnalyticsParams{{"count", std::int64_t{1}}}));
    ASSERT_TRUE(eventually([&] { return capture.contains(R"(Skipping AppLaunched [0:(key: "count", value: 1)])"); }));

    await(analytics->setDebug(false));
    analytics->send(named("EmojiScreenPresented"));
    ASSERT_TRUE(journal.waitFor("A.sent(EmojiScreenPresented)"));
    // The event skipped in debug mode never reached the adapter, not even its accepts.
    EXPECT_TRUE(journal.about("AppLaunched").empty());
}

TEST(DefaultAnalyticsTest, WithoutAdaptersTheEventIsOnlyLogged) {
    foundation::LogCapture capture;
    // With an empty adapter list the facade still logs the send.
    DefaultAnalytics analytics;
    analytics.send(named("EmojiScreenPresented"));
    EXPECT_TRUE(eventually([&] { return capture.contains("Sending EmojiScreenPresented"); }));
}

TEST(DefaultAnalyticsTest, ADeliveryIsPendingUntilEveryAdapterHasBeenOffered) {
    Journal journal;
    Gate gate;
    auto held = std::make_shared<RecordingLibrary>("A", journal);
    held->holdSend("AppLaunched", gate);
    auto analytics = std::make_shared<DefaultAnalytics>(
        DefaultAnalytics::Libraries{held, std::make_shared<RecordingLibrary>("B", journal)});
    EXPECT_FALSE(analytics->hasPendingDeliveries());

    analytics->send(named("AppLaunched"));
    // Pending is already true when send returns, before the delivery has started on the actor.
    EXPECT_TRUE(analytics->hasPendingDeliveries()) << "from the moment of the send";
    ASSERT_TRUE(journal.waitFor("A.send(AppLaunched)"));
    EXPECT_TRUE(analytics->hasPendingDeliveries());
    gate.open();
    ASSERT_TRUE(journal.waitFor("B.sent(AppLaunched)"));
    EXPECT_TRUE(eventually([&] { return !analytics->hasPendingDeliveries(); }));

    // A skipped event is pending until it has been logged as skipped. The actor is held busy
    // meanwhile, so the delivery cannot read the debug switch and end before it is looked at.
    await(analytics->setDebug(true));
    Gate actorBusy;
    // Occupies the facade's executor, so the delivery queued by the next send cannot run until
    // this gate opens.
    asio::post(analytics->executor(), [&] { actorBusy.wait(); });
    analytics->send(named("EmojiScreenPresented"));
    EXPECT_TRUE(analytics->hasPendingDeliveries());
    actorBusy.open();
    EXPECT_TRUE(eventually([&] { return !analytics->hasPendingDeliveries(); }));
}

TEST(DefaultAnalyticsTest, TheFacadeMayGoAwayWhileADeliveryRuns) {
    Journal journal;
    Gate gate;
    auto held = std::make_shared<RecordingLibrary>("A", journal);
    held->holdSend("AppLaunched", gate);
    auto analytics = std::make_shared<DefaultAnalytics>(
        DefaultAnalytics::Libraries{held, std::make_shared<RecordingLibrary>("B", journal)});
    // Only a weak reference stays with the test, so A is kept alive by the facade and its running
    // delivery alone.
    std::weak_ptr<RecordingLibrary> heldAlive = held;
    held.reset();

    analytics->send(named("AppLaunched"));
    ASSERT_TRUE(journal.waitFor("A.send(AppLaunched)"));
    // Dropping the facade while A is held must not stop the delivery: B still receives the event,
    // and A is released once the delivery ends.
    analytics.reset();
    gate.open();
    ASSERT_TRUE(journal.waitFor("B.sent(AppLaunched)"));
    EXPECT_TRUE(eventually([&] { return heldAlive.expired(); }));
}

}  // namespace
