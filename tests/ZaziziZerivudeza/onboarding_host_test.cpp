// A host of the onboarding module, as an app would write one: it loads the document when it is
// shown, shows the container with its own page and overlay builders, collects every event,
// advances again when a permission request is resolved, and leaves when the run is finished.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "concurrency/main_actor.hpp"
#include "concurrency/observable.hpp"
#include "foundation/notification_center.hpp"
#include "onboarding_test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "zazizi/default_loader.hpp"
#include "zazizi/onboarding_container.hpp"

namespace zazizi::onboarding {
namespace {

using namespace zazizi::testing;
using ui::testing::ViewTester;

class HostModel final : public concurrency::ObservableObject {
public:
    concurrency::Published<std::optional<Container>> document{*this, std::nullopt};
    concurrency::Published<bool> finished{*this, false};
    std::vector<std::string> events;

    // The loading_ guard makes repeated calls a no-op. onAppear on the "Loading" text can fire
    // more than once before a document arrives, and without the guard each call would add a second
    // subscription and start another load.
    void load() {
        if (loading_) return;
        loading_ = true;
        // receiveOn moves each container the loader publishes onto the main actor's executor, so
        // document is assigned there. The subscription is stored in subscriptions_ and lasts as
        // long as the model. It is made before load() is called.
        loader_.container()
            .receiveOn(concurrency::MainActor::shared().executor())
            .sink([this](const Container& container) { document = container; })
            .store(subscriptions_);
        loader_.load();
    }

    // Each event is kept as its describe() text so the test can compare the whole run as a list of
    // strings. A Finished event also sets finished, which makes body() show the closing text
    // instead of the container.
    void receive(const Event& event) {
        events.push_back(describe(event));
        if (std::holds_alternative<Event::Finished>(event.value)) finished = true;
        // The screen waited for its permission: try again.
        if (std::holds_alternative<Event::TrackingRequestResolved>(event.value) ||
            std::holds_alternative<Event::NotificationsRequestResolved>(event.value)) {
            // Leaving a permission screen first starts its request and is refused. Once the
            // request resolves, posting advanceNotification asks the container to advance again,
            // and this time the screen can be left.
            foundation::NotificationCenter::defaultCenter().post(ContainerView::advanceNotification);
        }
    }

private:
    bool loading_ = false;
    DefaultLoader loader_;
    concurrency::CancellableSet subscriptions_;
};

// The builder takes the size per use: 28 for static and goals headers, 24 for question titles.
ui::View titleText(const std::string& text, double size) {
    return ui::Text(text).font(ui::Font::system(size, ui::FontWeight::bold)).multilineTextAlignment(ui::TextAlignment::center);
}

// Tapping moves exactly one screen forward through advance(AdvanceDestination::by(1)). The test
// finds this button by its title text.
ui::View continueButton(const std::string& title, const std::function<void(AdvanceDestination)>& advance) {
    return ui::Button([advance] { advance(AdvanceDestination::by(1)); },
                      ui::Text(title)
                          .foregroundStyle(graphics::Color::white())
                          .padding()
                          .frame(ui::FlexibleFrame{.maxWidth = ui::infinity})
                          .background(ui::Color::rgb255(129, 88, 243)))
        .padding();
}

// The builder does not use its second parameter, the back action. Rows depend on the content kind.
// Static gives a header and a subheader. Question gives a title, then option rows, scale bounds or
// a prompt. Goals gives a title, a done header and bulleted steps. Any other kind gets only the
// spacer and the button.
ui::View page(const ProgressInfo& info, const std::function<void()>&, const std::function<void(AdvanceDestination)>& advance) {
    std::vector<ui::View> rows;
    const auto& content = info.currentScreen.content.value;
    if (const auto* shown = std::get_if<Static>(&content)) {
        rows = {titleText(shown->header, 28), ui::Text(shown->subheader).multilineTextAlignment(ui::TextAlignment::center)};
    } else if (const auto* question = std::get_if<Question>(&content)) {
        rows.push_back(titleText(question->title, 24));
        const auto* radio = std::get_if<Answer::Radio>(&question->answer.value);
        const auto* check = std::get_if<Answer::Check>(&question->answer.value);
        // The conditional chooses radio options, then check options, else an empty vector, so a
        // scale or freeform answer lists no options. The range-for keeps the temporary alive for
        // the loop.
        for (const auto& option : radio ? radio->options : check ? check->options : std::vector<Option>{}) {
            rows.push_back(ui::Text(option.title).padding(8).background(ui::Color::rgb255(235, 230, 250)));
        }
        if (const auto* scale = std::get_if<Answer::Scale>(&question->answer.value)) {
            // The bounds are truncated to int, so a scale from 1.0 to 10.0 shows as "1 … 10".
            rows.push_back(ui::Text(std::to_string(static_cast<int>(scale->lowerBound)) + " … " +
                                    std::to_string(static_cast<int>(scale->upperBound))));
        }
        if (const auto* freeform = std::get_if<Answer::Freeform>(&question->answer.value)) {
            rows.push_back(ui::Text(freeform->prompt).foregroundStyle(graphics::Color::rgb255(140, 140, 140)));
        }
    } else if (const auto* goals = std::get_if<Goals>(&content)) {
        rows.push_back(titleText(goals->title, 28));
        rows.push_back(ui::Text(goals->done.header));
        for (const auto& step : goals->steps) rows.push_back(ui::Text("• " + step));
    }
    rows.push_back(ui::Spacer());
    const auto* goals = std::get_if<Goals>(&content);
    // Only a goals screen sets its own button label; every other screen reads "Continue".
    rows.push_back(continueButton(goals ? goals->button : "Continue", advance));
    return ui::VStack(std::move(rows))
        .padding(ui::EdgeInsets{.top = 120, .leading = 24, .bottom = 40, .trailing = 24})
        .frame(ui::FlexibleFrame{.maxWidth = ui::infinity, .maxHeight = ui::infinity})
        .background(ui::Color::white());
}

ui::View overlay(const ProgressInfo& info, const std::function<void()>& back, const std::function<void(AdvanceDestination)>&) {
    // This is the fraction of the run reached, counting the current screen. For example, index 2
    // of 8 screens gives 3/8 = 0.375, which fills 112.5 of the 300-point bar.
    const double done = static_cast<double>(info.currentScreenIndex + 1) / static_cast<double>(info.screenCount);
    return ui::VStack({ui::HStack({ui::Button(back, ui::Text("Back")), ui::Spacer(), ui::Text(info.currentSectionTitle)}),
                       ui::ZStack(ui::Alignment::leading,
                                  {ui::Color::rgb255(235, 230, 250).frame(300, 6),
                                   ui::Color::rgb255(129, 88, 243).frame(300 * done, 6)}),
                       ui::Spacer()})
        .padding(ui::EdgeInsets{.top = 64, .leading = 24, .bottom = 0, .trailing = 24});
}

// The checks run in order, so finishing wins over everything else. A missing document shows the
// loading text, and only after that is the container built.
struct OnboardingHostView {
    ui::ObservedObject<HostModel> model;

    ui::View body() const {
        const auto host = model.get();
        if (host->finished.get()) return ui::Text("Welcome to Quimbel");
        if (!host->document.get()) return ui::Text("Loading").onAppear([host] { host->load(); });
        return ContainerView(
            *host->document.get(), true, overlay, page, [host](const Event& event) { host->receive(event); });
    }
};

// Every permission is granted by policy, so both permission screens resolve without a prompt being
// answered by hand.
TEST(OnboardingHost, RunsTheShippedOnboardingFromLoadToFinish) {
    OnboardingHome home(sys::PermissionPolicies(sys::PermissionPolicy::grant));
    const auto output = screensOutput();
    auto model = std::make_shared<HostModel>();
    ViewTester tester(OnboardingHostView{model});
    // This half second lets onAppear start the load and the main actor deliver the document, so
    // the first screen is on show.
    tester.advance(0.5);
    ASSERT_TRUE(tester.findText("Talk to your cat"));
    tester.writePNG(output / "onboarding_host_welcome.png");

    const std::vector<std::string> pictures{"", "onboarding_host_question.png", "", "", "", "", "",
                                            "onboarding_host_goals.png"};
    // The loop allows at most 12 taps and stops early once finished is set.
    for (int screen = 0; screen < 12 && !model->finished.get(); ++screen) {
        const std::size_t before = model->events.size();
        // The first screen's button reads "Start" and the others read "Continue", so the test taps
        // whichever is shown.
        tester.tap(tester.findText(tester.findText("Start") ? "Start" : "Continue"));
        // A permission request is answered on another thread; the host advances again after it.
        concurrency::MainActor::shared().runUntil(
            [&] {
                // The scan only looks at events added since this tap. An earlier screenAppeared
                // must not end the wait.
                for (std::size_t event = before; event < model->events.size(); ++event) {
                    if (model->events[event].rfind("screenAppeared", 0) == 0) return true;
                }
                return model->finished.get();
            },
            std::chrono::seconds(10));
        tester.advance(0.5);
        // An entry at screen + 1 names the picture taken after that tap. Entry 1 is the second
        // screen, cat_age, and entry 7 is the eighth, goals. Empty entries are skipped.
        if (static_cast<std::size_t>(screen + 1) < pictures.size() && !pictures[screen + 1].empty()) {
            tester.writePNG(output / pictures[screen + 1]);
        }
    }
    ASSERT_TRUE(model->finished.get());
    EXPECT_TRUE(tester.findText("Welcome to Quimbel"));
    // Each permission screen reports its request and its resolution between its appearance and its
    // finish. The rating screen requests a review, and the run closes with finished().
    EXPECT_EQ(model->events,
              (std::vector<std::string>{
                  "screenAppeared(welcome)",
                  "screenFinished(welcome)", "screenAppeared(cat_age)",
                  "screenFinished(cat_age)", "screenAppeared(cat_habits)",
                  "screenFinished(cat_habits)", "screenAppeared(cat_chattiness)",
                  "screenFinished(cat_chattiness)", "screenAppeared(cat_name)",
                  "screenFinished(cat_name)", "screenAppeared(privacy)",
                  "trackingPermissionRequested", "trackingRequestResolved(authorized)",
                  "screenFinished(privacy)", "screenAppeared(reminders)",
                  "notificationsPermissionRequested", "notificationsRequestResolved(true)",
                  "screenFinished(reminders)", "screenAppeared(goals)",
                  "screenFinished(goals)", "screenAppeared(rating)", "reviewRequested",
                  "finished()",
              }));
    // After a finished run, no screen ID is kept for restoring.
    EXPECT_FALSE(foundation::UserDefaults::standard().string(ContainerView::restoreScreenIDKey));
}

}  // namespace
}  // namespace zazizi::onboarding
