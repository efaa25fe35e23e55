/*
 * These tests drive an Onboarding run directly, without views, through a table of text steps.
 * RunSteps turns each step into a call on the run or an answer to the home's open prompt. It then
 * drains an EventLog that listens to the run and compares the result with the events the step
 * expects. Each case first sets the UserDefaults flags, the permission policy and any earlier
 * answers. After the run it checks the flags, the number of reviews and that no prompt is left
 * open. Further tests cover the dropping of disabled screens and a notification request that
 * throws.
 */
#include "zazizi/onboarding.hpp"

#include <algorithm>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "onboarding_test_support.hpp"

namespace zazizi {
namespace {

using namespace zazizi::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One step of a run and what it reports: for "leave", the answer first, then the events sent
// at once; for the other steps the events that follow.
//   "show <index>"           the screen at index is shown
//   "leave <id>"             the user wants to leave the screen
//   "record <id> <text>"     an answer is recorded
//   "settle"                 the main actor runs (started requests go on)
//   "grant", "deny"          the open prompt is answered
struct Step {
    std::string action;
    // These are the exact strings expected from perform(), in order.
    std::vector<std::string> reported;
};

struct RunCase {
    std::string name;
    Container document;
    std::vector<Step> steps;
    // Before the run: the flags already set, answers the permission store already has, whether
    // the run can ask for a review.
    bool trackingRequested = false;
    bool notificationsRequested = false;
    std::map<sys::PermissionKind, bool> earlierAnswers = {};
    // With ask, a prompt stays open until a "grant" or "deny" step answers it. The other policies
    // answer at once.
    sys::PermissionPolicy policy = sys::PermissionPolicy::ask;
    bool canRequestReview = true;
    // After the run.
    bool trackingRequestedAfter = false;
    bool notificationsRequestedAfter = false;
};

class RunSteps {
public:
    // The log listens from construction, so every event that a step causes is caught, including
    // the ones sent during the first call.
    RunSteps(OnboardingHome& home, std::shared_ptr<Onboarding> run) : home_(home), run_(std::move(run)) {
        log_.listen(run_->eventPublisher());
    }

    // The verb is the first word of the action. A "leave" step reports the boolean result of
    // screenFinished before any events, which matches the Step format. A missing number in "show"
    // leaves the index at 0.
    std::vector<std::string> perform(const Step& step) {
        std::istringstream words(step.action);
        std::string verb;
        words >> verb;
        std::vector<std::string> reported;
        if (verb == "show") {
            std::size_t index = 0;
            words >> index;
            run_->screenAppeared(index);
        } else if (verb == "leave") {
            std::string id;
            words >> id;
            reported.push_back(run_->screenFinished(screenWithID(id)) ? "true" : "false");
        } else if (verb == "record") {
            std::string id, text;
            // The text is a single word, so "record age 3" records "3".
            words >> id >> text;
            run_->recordAnswer(id, text);
        } else if (verb == "grant" || verb == "deny") {
            home_.answerPrompt(verb == "grant");
        } else if (verb != "settle") {
            // An unknown step fails the test, but its log is still drained so later steps start
            // clean.
            ADD_FAILURE() << "unknown step " << step.action;
        }
        if (verb == "settle" || verb == "grant" || verb == "deny") {
            // Settle, grant and deny produce their events asynchronously, so perform() waits for
            // as many as the step expects. A "settle" that expects {} waits for none and only
            // drains the log.
            log_.waitFor(step.reported.size());
        }
        // take() empties the log, so each step reports only its own events.
        for (auto& text : log_.take()) reported.push_back(std::move(text));
        return reported;
    }

private:
    // The search runs over the run's container, which holds only enabled screens. A missing ID
    // fails the test and yields a default Screen.
    Screen screenWithID(const std::string& id) const {
        for (const auto& screen : run_->container()->screens) {
            if (screen.id == id) return screen;
        }
        ADD_FAILURE() << "no screen " << id;
        return {};
    }

    OnboardingHome& home_;
    std::shared_ptr<Onboarding> run_;
    EventLog log_;
};

TEST(OnboardingRun, StepsReportTheirEventsAndPermissionScreensWaitForTheirAnswer) {
    const auto rating = document({screen("rate", Action::rating), screen("next")});
    const auto tracking = document({screen("privacy", Action::tracking), screen("next")});
    const auto notifications = document({screen("reminders", Action::notifications)});
    using sys::PermissionKind;
    const RunCase cases[] = {
        {.name = "a rating screen asks for a review each time it is shown, and for nothing when left",
         .document = rating,
         .steps = {{"show 0", {"screenAppeared(rate)", "reviewRequested"}},
          {"show 1", {"screenAppeared(next)"}},
          {"show 0", {"screenAppeared(rate)", "reviewRequested"}},
          {"leave rate", {"true", "screenFinished(rate)"}},
          {"settle", {}}}},
        {.name = "without a review action no review is requested",
         .document = rating,
         .steps = {{"show 0", {"screenAppeared(rate)"}}},
         .canRequestReview = false},
        {.name = "the first attempt to leave a tracking screen starts the prompt and is refused",
         .document = tracking,
         .steps = {{"leave privacy", {"false"}},
          {"settle", {"trackingPermissionRequested"}},
          {"grant", {"trackingRequestResolved(authorized)"}},
          {"leave privacy", {"true", "screenFinished(privacy)"}}},
         .trackingRequestedAfter = true},
        {.name = "a tracking status known before the request is reported without a prompt",
         .document = tracking,
         .steps = {{"leave privacy", {"false"}},
          {"settle", {"trackingRequestResolved(denied)"}},
          {"leave privacy", {"true", "screenFinished(privacy)"}}},
         .earlierAnswers = {{PermissionKind::tracking, false}},
         .trackingRequestedAfter = true},
        {.name = "a tracking request answered by the policy still announces the prompt",
         .document = tracking,
         .steps = {{"leave privacy", {"false"}},
          {"settle", {"trackingPermissionRequested", "trackingRequestResolved(denied)"}}},
         .policy = sys::PermissionPolicy::deny,
         .trackingRequestedAfter = true},
        {.name = "each attempt while the prompt is open starts a request of its own",
         .document = tracking,
         .steps = {{"leave privacy", {"false"}},
          {"leave privacy", {"false"}},
          {"settle", {"trackingPermissionRequested", "trackingPermissionRequested"}},
          {"grant", {"trackingRequestResolved(authorized)", "trackingRequestResolved(authorized)"}}},
         .trackingRequestedAfter = true},
        {.name = "a tracking screen is left at once once tracking was requested",
         .document = tracking,
         .steps = {{"leave privacy", {"true", "screenFinished(privacy)"}}, {"settle", {}}},
         .trackingRequested = true,
         .trackingRequestedAfter = true},
        {.name = "the notification events both follow the user's answer",
         .document = notifications,
         .steps = {{"leave reminders", {"false"}},
          {"settle", {}},
          {"grant", {"notificationsPermissionRequested", "notificationsRequestResolved(true)"}},
          {"leave reminders", {"true", "screenFinished(reminders)"}}},
         .notificationsRequestedAfter = true},
        {.name = "a denied notification prompt also lets the screen go",
         .document = notifications,
         .steps = {{"leave reminders", {"false"}},
          {"settle", {}},
          {"deny", {"notificationsPermissionRequested", "notificationsRequestResolved(false)"}},
          {"leave reminders", {"true", "screenFinished(reminders)"}}},
         .notificationsRequestedAfter = true},
        {.name = "a notifications screen is left at once once the prompt was answered",
         .document = notifications,
         .steps = {{"leave reminders", {"true", "screenFinished(reminders)"}}, {"settle", {}}},
         .notificationsRequested = true,
         .notificationsRequestedAfter = true},
        {.name = "a screen is finished with its own answer only",
         .document = document({screen("age"), screen("name")}),
         .steps = {{"record age 3", {}},
          {"leave name", {"true", "screenFinished(name)"}},
          {"leave age", {"true", "screenFinished(age, answers: 3)"}}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        OnboardingHome home(sys::PermissionPolicies(test.policy), test.earlierAnswers);
        auto& defaults = foundation::UserDefaults::standard();
        if (test.trackingRequested) defaults.set(Onboarding::trackingRequestedKey, true);
        if (test.notificationsRequested) defaults.set(Onboarding::notificationsRequestedKey, true);
        auto run = std::make_shared<Onboarding>(test.document);
        int reviews = 0;
        // Without a review action, a rating screen requests nothing; the second case relies on
        // this.
        if (test.canRequestReview) run->setReviewAction([&reviews] { ++reviews; });

        RunSteps steps(home, run);
        int expectedReviews = 0;
        for (const auto& step : test.steps) {
            SCOPED_TRACE(step.action);
            EXPECT_EQ(steps.perform(step), step.reported);
            // The expected count comes from the reports. For example, the first case shows rate
            // twice, so it expects two reviews.
            expectedReviews += static_cast<int>(std::count(step.reported.begin(), step.reported.end(), "reviewRequested"));
        }
        EXPECT_EQ(reviews, expectedReviews);
        EXPECT_EQ(defaults.boolean(Onboarding::trackingRequestedKey), test.trackingRequestedAfter);
        EXPECT_EQ(defaults.boolean(Onboarding::notificationsRequestedKey), test.notificationsRequestedAfter);
        // Every prompt a case opens must have been answered by its end.
        EXPECT_THAT(home.prompts, IsEmpty());
    }
}

TEST(OnboardingRun, KeepsTheEnabledScreensAndEverySection) {
    OnboardingHome home;
    const std::vector<onboarding::Section> sections{{"a", "A"}, {"b", "B"}};
    // Screen "two" passes true as its fourth argument and is dropped, leaving "one" and "three".
    // The sections stay as given, including "a", even though no enabled screen remains that uses
    // it.
    Onboarding run(document({screen("one"), screen("two", std::nullopt, "a", true), screen("three")}, sections));
    ASSERT_EQ(run.container()->screens.size(), 2u);
    EXPECT_EQ(run.container()->screens[1].id, "three");
    EXPECT_EQ(run.container()->sections, sections);

    // When every screen is dropped, the container is empty, but the sections are still kept.
    auto none = std::make_shared<Onboarding>(document({screen("x", {}, {}, true), screen("y", {}, {}, true)}, sections));
    EXPECT_THAT(none->container()->screens, IsEmpty());
    EXPECT_EQ(none->container()->sections, sections);
    // An index outside the screens reports nothing.
    EventLog log;
    log.listen(none->eventPublisher());
    // With no screens, index 0 is just as far outside as 7, and neither reports an event.
    none->screenAppeared(0);
    none->screenAppeared(7);
    EXPECT_THAT(log.take(), IsEmpty());
}

// A notification centre whose authorisation request fails.
class FailingNotificationsRun : public Onboarding {
public:
    using Onboarding::Onboarding;
    // This counts calls to authorizeNotifications, so the test can see that the request was made
    // again.
    int attempts = 0;

protected:
    // co_return makes this a coroutine, so the throw happens when the awaitable runs on the main
    // actor, not when screenFinished calls it.
    asio::awaitable<bool> authorizeNotifications() override {
        ++attempts;
        throw sys::NotificationError(sys::NotificationError::storeFailed, "refused");
        co_return false;
    }
};

TEST(OnboardingRun, AFailedNotificationRequestReportsNothingAndIsAskedAgain) {
    OnboardingHome home;
    auto run = std::make_shared<FailingNotificationsRun>(document({screen("reminders", Action::notifications)}));
    EventLog log;
    log.listen(run->eventPublisher());
    const auto reminders = run->container()->screens[0];
    // Each attempt to leave is refused, because the failed request neither resolves the screen nor
    // sets notificationsRequestedKey.
    EXPECT_FALSE(run->screenFinished(reminders));
    // Running the main actor until idle lets the request run and fail before the next attempt.
    concurrency::MainActor::shared().runUntilIdle();
    EXPECT_FALSE(run->screenFinished(reminders));
    concurrency::MainActor::shared().runUntilIdle();
    EXPECT_EQ(run->attempts, 2);
    EXPECT_THAT(log.take(), IsEmpty());
    EXPECT_FALSE(foundation::UserDefaults::standard().boolean(Onboarding::notificationsRequestedKey));
}

}  // namespace
}  // namespace zazizi
