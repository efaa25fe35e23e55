/*
 * Runs ContainerView through scripted onboarding runs and checks what it reports to its host.
 * makeContainer wires a page builder and an overlay builder that record ProgressInfo into a shared
 * Host and keep the latest advance and back actions there, plus an event handler that records each
 * described event. ContainerSteps performs each Step (showing the view, calling the kept actions,
 * posting notifications, answering the permission prompt), lets the view settle, then compares the
 * events, the overlay's screen index and the restore id saved in UserDefaults. The other tests
 * cover resuming at a saved screen and the progress given to the builders.
 */
#include "zazizi/onboarding_container.hpp"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "onboarding_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace zazizi::onboarding {
namespace {

using namespace zazizi::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ui::testing::ViewTester;

// What the container hands its host: the events, and the infos and actions of the last
// recomputation.
struct Host {
    // Described events in arrival order; ContainerSteps clears them after each step.
    std::vector<std::string> events;
    // Cleared whenever the first screen's page is built, so it holds the infos of every page built
    // since then.
    std::vector<ProgressInfo> pageInfos;
    // The overlay builder's last info; the advance and back actions below come from that same
    // build and are what the steps call.
    std::optional<ProgressInfo> overlayInfo;
    std::function<void(AdvanceDestination)> advance;
    std::function<void()> back;
};

// The builders hold the host weakly: the host keeps the actions, which hold the builders.
ContainerView makeContainer(const Container& container, const std::shared_ptr<Host>& host, bool restore = false,
                            bool overlay = true) {
    const std::weak_ptr<Host> weak = host;
    ScreenViewBuilder page = [weak](const ProgressInfo& info, std::function<void()> back,
                                    std::function<void(AdvanceDestination)> advance) {
        if (auto shown = weak.lock()) {
            // A rebuild of index 0 starts a new list, so a relaunched view does not append to the
            // pages of an earlier one.
            if (info.currentScreenIndex == 0) shown->pageInfos.clear();
            shown->pageInfos.push_back(info);
        }
        // The "screen <id>" text is what the checks search for; the page's Next button advances by
        // one step, through the same action the overlay gets.
        return ui::VStack({ui::Text("screen " + info.currentScreen.id),
                           ui::Button([advance] { advance(AdvanceDestination::by(1)); }, ui::Text("Next")),
                           ui::Button(back, ui::Text("Back"))})
            .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
            .background(ui::Color::white());
    };
    ScreenViewBuilder over = [weak](const ProgressInfo& info, std::function<void()> back,
                                    std::function<void(AdvanceDestination)> advance) {
        if (auto shown = weak.lock()) {
            shown->overlayInfo = info;
            shown->advance = advance;
            shown->back = back;
        }
        // current() reads the index back from this "at <index> of <count>" text.
        return ui::Text("at " + std::to_string(info.currentScreenIndex) + " of " + std::to_string(info.screenCount))
            .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top});
    };
    // Without an overlay the builder is null, so Host never receives the advance and back actions.
    return ContainerView(container, restore, overlay ? over : nullptr, page, [weak](const Event& event) {
        if (auto shown = weak.lock()) shown->events.push_back(describe(event));
    });
}

// One step and what follows it: the events, the current screen ("-" without an overlay) and the
// saved screen id ("-" when none is saved).
//   "show"                    the view is put on screen
//   "advance <n>|max|min"     the advance action by steps (max, min: the largest step counts)
//   "to <id>"                 the advance action to an id
//   "back"                    the back action
//   "post advance|regress"    the notification
//   "grant"                   the open prompt is answered
struct Step {
    std::string action;
    std::vector<std::string> events;
    std::string current;
    std::string saved;
};

// A named script: the document and the steps applied in order to one view.
struct ContainerCase {
    std::string name;
    Container document;
    std::vector<Step> steps;
};

// Holds one view tester and one Host per case; "show" must come first, since every verb then
// settles tester_ and the action verbs call the actions Host got from the overlay.
class ContainerSteps {
public:
    ContainerSteps(OnboardingHome& home, Container container) : home_(home), container_(std::move(container)) {}

    void perform(const Step& step) {
        std::istringstream words(step.action);
        std::string verb, argument;
        // The verb is the first word and the argument, when present, the second; "show", "back"
        // and "grant" leave it empty.
        words >> verb >> argument;
        if (verb == "show") {
            tester_ = std::make_unique<ViewTester>(makeContainer(container_, host_));
        } else if (verb == "advance") {
            std::int64_t steps = 0;
            // "max" and "min" pass the int64 limits, so extreme step counts are covered without
            // overflowing stoll.
            if (argument == "max") {
                steps = std::numeric_limits<std::int64_t>::max();
            } else if (argument == "min") {
                steps = std::numeric_limits<std::int64_t>::min();
            } else {
                steps = std::stoll(argument);
            }
            host_->advance(AdvanceDestination::by(steps));
        } else if (verb == "to") {
            host_->advance(AdvanceDestination::to(argument));
        } else if (verb == "back") {
            host_->back();
        } else if (verb == "post") {
            foundation::NotificationCenter::defaultCenter().post(argument == "advance" ? ContainerView::advanceNotification
                                                                                       : ContainerView::regressNotification);
        } else if (verb == "grant") {
            home_.answerPrompt(true);
            // Waits on the main actor, up to ten seconds, until at least as many events as the
            // step expects have been recorded.
            concurrency::MainActor::shared().runUntil([&] { return host_->events.size() >= step.events.size(); },
                                                      std::chrono::seconds(10));
        } else {
            ADD_FAILURE() << "unknown step " << step.action;
        }
        // Settling and then half a second more lets transitions finish, so the checks see the view
        // after the step.
        tester_->settle();
        tester_->advance(0.5);

        EXPECT_EQ(host_->events, step.events);
        host_->events.clear();
        EXPECT_EQ(current(), step.current);
        // An unset restore key compares as "-".
        EXPECT_EQ(foundation::UserDefaults::standard().string(ContainerView::restoreScreenIDKey).value_or("-"), step.saved);
        if (step.current != "-") {
            // The page view follows: the current screen's page is the one on screen.
            const auto& screen = tester_->root().findText("screen " + shownScreen());
            // A page that is still on screen but being removed does not count as the current one.
            EXPECT_TRUE(screen && !screen.isRemoving()) << "page of " << shownScreen();
        }
    }

private:
    std::string current() const {
        // Finds the overlay by its "at " prefix and returns the second word, the index; "-" when
        // no overlay is shown.
        const auto overlay = tester_->root().find([](const ui::ViewNode& node) {
            return node.text() && node.text()->rfind("at ", 0) == 0;
        });
        if (!overlay) return "-";
        std::istringstream words(*overlay.text());
        std::string at, index;
        words >> at >> index;
        return index;
    }
    // Uses the id from the overlay's last info, so it is empty until the overlay has been built.
    std::string shownScreen() const { return host_->overlayInfo ? host_->overlayInfo->currentScreen.id : ""; }

    OnboardingHome& home_;
    Container container_;
    std::shared_ptr<Host> host_ = std::make_shared<Host>();
    std::unique_ptr<ViewTester> tester_;
};

// Each case runs in a fresh OnboardingHome; a finished run clears the saved id while the overlay
// keeps the last screen shown.
TEST(OnboardingContainer, MovesThroughTheRunAndFinishesIt) {
    const auto abc = document({screen("a"), screen("b"), screen("c")});
    const ContainerCase cases[] = {
        {"forward to the end, where every further advance finishes the run again",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 1", {"screenFinished(a)", "screenAppeared(b)"}, "1", "b"},
          {"post advance", {"screenFinished(b)", "screenAppeared(c)"}, "2", "c"},
          {"advance 1", {"finished()"}, "2", "-"},
          {"post advance", {"finished()"}, "2", "-"}}},
        {"zero steps or the current id finish the screen and stay on it",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 0", {"screenFinished(a)"}, "0", "a"},
          {"to a", {"screenFinished(a)"}, "0", "a"}}},
        {"an earlier id is reached after finishing the current screen",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 2", {"screenFinished(a)", "screenAppeared(c)"}, "2", "c"},
          {"to a", {"screenFinished(c)", "screenAppeared(a)"}, "0", "a"}}},
        {"an id no screen has finishes the run without finishing the screen",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"to b", {"screenFinished(a)", "screenAppeared(b)"}, "1", "b"},
          {"to nowhere", {"finished()"}, "1", "-"}}},
        {"going back reports the screen it returns to, and nothing from the first screen",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"back", {}, "0", "-"},
          {"advance 1", {"screenFinished(a)", "screenAppeared(b)"}, "1", "b"},
          {"back", {"screenAppeared(a)"}, "0", "a"},
          {"post regress", {}, "0", "a"}}},
        {"steps before the first screen stay, steps past the last one finish",
         abc,
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 1", {"screenFinished(a)", "screenAppeared(b)"}, "1", "b"},
          {"advance -5", {}, "1", "b"},
          {"advance min", {}, "1", "b"},
          {"advance -1", {"screenFinished(b)", "screenAppeared(a)"}, "0", "a"},
          {"advance max", {"finished()"}, "0", "-"},
          {"advance 3", {"finished()"}, "0", "-"}}},
        {"disabled screens are not part of the run; an id picks its first screen",
         document({screen("a"), screen("off", {}, {}, true), screen("x"), screen("b"), screen("x")}),
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"to x", {"screenFinished(a)", "screenAppeared(x)"}, "1", "x"},
          {"to off", {"finished()"}, "1", "-"}}},
        {"a pending permission keeps the screen until the host advances again",
         document({screen("privacy", Action::tracking), screen("b")}),
         {{"show", {"screenAppeared(privacy)"}, "0", "-"},
          {"advance 1", {"trackingPermissionRequested"}, "0", "-"},
          {"grant", {"trackingRequestResolved(authorized)"}, "0", "-"},
          {"advance 1", {"screenFinished(privacy)", "screenAppeared(b)"}, "1", "b"}}},
        {"the permission of the last screen is never asked",
         document({screen("a"), screen("privacy", Action::tracking)}),
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 1", {"screenFinished(a)", "screenAppeared(privacy)"}, "1", "privacy"},
          {"advance 1", {"finished()"}, "1", "-"}}},
        {"a rating screen asks for a review when it is shown",
         document({screen("a"), screen("rate", Action::rating)}),
         {{"show", {"screenAppeared(a)"}, "0", "-"},
          {"advance 1", {"screenFinished(a)", "screenAppeared(rate)", "reviewRequested"}, "1", "rate"},
          {"back", {"screenAppeared(a)"}, "0", "a"}}},
        {"a run without screens shows nothing and finishes at every advance",
         document({screen("off", {}, {}, true)}),
         {{"show", {}, "-", "-"},
          {"post advance", {"finished()"}, "-", "-"},
          {"post regress", {}, "-", "-"}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        OnboardingHome home;
        ContainerSteps steps(home, test.document);
        for (const auto& step : test.steps) {
            SCOPED_TRACE(step.action);
            steps.perform(step);
        }
        // Any prompt a case opens must have been answered by its end.
        EXPECT_THAT(home.prompts, IsEmpty());
    }
}

// A saved id resumes at the first enabled screen with that id, its index counted among enabled
// screens: "b" gives 1 because the disabled "off" is skipped. Restoration off, a disabled id or an
// unknown id all start at 0, and the log lines are checked as a prefix.
TEST(OnboardingContainer, ResumesAtTheSavedScreenWhenAsked) {
    struct Case {
        std::string name;
        std::optional<std::string> saved;
        bool restore;
        std::size_t start;
        std::vector<std::string> log;
    };
    const auto container = document({screen("a"), screen("off", {}, {}, true), screen("b"), screen("c"), screen("b")});
    const Case cases[] = {
        {"nothing saved", std::nullopt, true, 0, {"State restoration: true, saved screen ID: <none>"}},
        {"a saved screen", "b", true, 1,
         {"State restoration: true, saved screen ID: b", "Setting initial screen index: 1"}},
        {"restoration not asked for", "c", false, 0, {"State restoration: false, saved screen ID: c"}},
        {"a disabled screen", "off", true, 0, {"State restoration: true, saved screen ID: off"}},
        {"an unknown screen", "gone", true, 0, {"State restoration: true, saved screen ID: gone"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        OnboardingHome home;
        auto& defaults = foundation::UserDefaults::standard();
        // The key is only written when the case has a saved id.
        if (test.saved) defaults.set(ContainerView::restoreScreenIDKey, *test.saved);
        foundation::LogCapture log;
        auto host = std::make_shared<Host>();
        ViewTester tester(makeContainer(container, host, test.restore));
        tester.advance(0.5);
        const auto lines = log.messages("Onboarding.ContainerView");
        ASSERT_GE(lines.size(), test.log.size());
        // Only the first lines must match; later log lines are not checked.
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(test.log.size())), test.log);
        ASSERT_TRUE(host->overlayInfo);
        EXPECT_EQ(host->overlayInfo->currentScreenIndex, test.start);
        // Starting, resumed or not, reports exactly one appearance: that of the screen shown.
        EXPECT_THAT(host->events, ElementsAre("screenAppeared(" + host->overlayInfo->currentScreen.id + ")"));
        EXPECT_TRUE(tester.findText("screen " + host->overlayInfo->currentScreen.id));
        // The saved id stays until a move or the end of the run.
        EXPECT_EQ(defaults.string(ContainerView::restoreScreenIDKey), test.saved);
    }

    // A run finished through the container forgets its screen: the next one starts at the first.
    OnboardingHome home;
    // Enabled screens are a, b, c, b, so "c" resumes at index 2; advancing by 2 reaches 4, past
    // the last index 3, which finishes the run and clears the saved id.
    foundation::UserDefaults::standard().set(ContainerView::restoreScreenIDKey, "c");
    auto host = std::make_shared<Host>();
    {
        ViewTester tester(makeContainer(container, host, true));
        tester.settle();
        ASSERT_EQ(host->overlayInfo->currentScreen.id, "c");
        host->advance(AdvanceDestination::by(2));
        tester.settle();
    }
    // The same Host is reused; the new overlay build overwrites its info and actions.
    ViewTester again(makeContainer(container, host, true));
    again.settle();
    EXPECT_EQ(host->overlayInfo->currentScreenIndex, 0u);
}

TEST(OnboardingContainer, BuildersReceiveTheProgressOfTheirScreen) {
    OnboardingHome home;
    // Sections are one, two and one again: "a" in "two" gets index 1 of 3, "d" in "one" matches
    // the first one (index 0, "One"), and "c" with an unknown section gets the same zeros and
    // empty title as "b", which has none.
    const auto container = document({screen("a", {}, "two"), screen("b"), screen("c", {}, "missing"), screen("d", {}, "one")},
                                    {{"one", "One"}, {"two", "Two"}, {"one", "Again"}});
    auto host = std::make_shared<Host>();
    ViewTester tester(makeContainer(container, host));
    tester.settle();
    host->advance(AdvanceDestination::to("d"));
    tester.advance(0.5);

    struct Expected {
        std::string screen;
        std::size_t sectionCount, sectionIndex;
        std::string title;
    };
    const Expected expected[] = {{"a", 3, 1, "Two"}, {"b", 0, 0, ""}, {"c", 0, 0, ""}, {"d", 3, 0, "One"}};
    // Jumping to "d" must leave exactly one page info per screen, in screen order.
    ASSERT_EQ(host->pageInfos.size(), 4u);
    for (std::size_t index = 0; index < 4; ++index) {
        SCOPED_TRACE(expected[index].screen);
        const ProgressInfo& info = host->pageInfos[index];
        EXPECT_EQ(info.screenCount, 4u);
        EXPECT_EQ(info.currentScreenIndex, index);
        EXPECT_EQ(info.currentScreen.id, expected[index].screen);
        EXPECT_EQ(info.sectionCount, expected[index].sectionCount);
        EXPECT_EQ(info.currentSectionIndex, expected[index].sectionIndex);
        EXPECT_EQ(info.currentSectionTitle, expected[index].title);
    }
    // The overlay's info for the current screen equals that screen's page info.
    EXPECT_EQ(host->overlayInfo, host->pageInfos[3]);

    // The page's own buttons move too.
    host->back();
    tester.advance(0.5);
    tester.tap(tester.findText("Next"));
    tester.advance(0.5);
    EXPECT_EQ(host->overlayInfo->currentScreen.id, "d");
    // Writes a snapshot of the final view into the screens output folder.
    tester.writePNG(zazizi::testing::screensOutput() / "onboarding_container.png");
}

}  // namespace
}  // namespace zazizi::onboarding
