/*
 * The first-launch introduction. body reads the selected index, the wording gate and the review
 * action, then builds the four pages into a swipe pager. The pager shows page dots and a Continue
 * button over the selected page's gradient. Appearing, and each change of index, goes through
 * pageSelected, which sends the page's onboarding event and, for the emoji page, schedules the
 * tracking request on the model. Continue steps through the pages, then requests a review once,
 * then finishes. The rating flag lives in user defaults unless the caller passes another binding.
 */
#include "introduction/introduction_view.hpp"

#include <chrono>
#include <vector>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/locale.hpp"
#include "foundation/user_defaults.hpp"
#include "introduction/introduction_emoji_view.hpp"
#include "introduction/introduction_rating_view.hpp"
#include "introduction/introduction_translator_view.hpp"
#include "introduction/introduction_welcome_view.hpp"
#include "introduction/page_control_view.hpp"
#include "registry/registry.hpp"
#include "startup/application_delegate.hpp"
#include "ui/animation.hpp"
#include "ui/color.hpp"
#include "ui/environment.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/tab_view.hpp"
#include "views/app_button.hpp"

namespace quimbel {

namespace {

constexpr const char* kRatingRequestPresentedKey = "rating_request_presented";
constexpr int kPageCount = 4;
// Must match the emoji page's position in kPageReports, gradientOfPage and the pages list.
constexpr int kEmojiPage = 2;
constexpr auto kTrackingDelay = std::chrono::milliseconds(300);
constexpr double kDotsBelowTopInset = 430;
constexpr double kButtonAboveBottomInset = 20;

// What a page is reported as: its event name and its step of the introduction.
struct PageReport {
    const char* eventName;
    const char* stepName;
};

// Indexed by page position. The step number sent is index + 1, so Welcome is step 1 and Rating is
// step 4.
constexpr PageReport kPageReports[kPageCount] = {
    {"OnboardingWelcomePresented", "Welcome"},
    {"OnboardingTranslatorPresented", "Translator"},
    {"OnboardingEmojiPresented", "Emoji"},
    {"OnboardingRatingPresented", "Rating"},
};

// Outside 0…3 there is no gradient, and the pager gets an empty background.
std::optional<graphics::LinearGradient> gradientOfPage(int index) {
    switch (index) {
        case 0: return IntroductionWelcomeView::gradient();
        case 1: return IntroductionTranslatorView::gradient();
        case 2: return IntroductionEmojiView::gradient();
        case 3: return IntroductionRatingView::gradient();
        default: return std::nullopt;
    }
}

// Reports the newly selected page; the emoji page also schedules the tracking request, which
// keeps the model until it has asked and no longer, whatever keeps the delayed block itself.
void pageSelected(int index, const std::shared_ptr<Introduction>& introduction) {
    const auto event = IntroductionView::pageEvent(index);
    if (!event) return;
    common::sharedRegistry().resolve<common::Analytics>()->send(*event);
    if (index != kEmojiPage) return;
    // An init-capture, so that the copy is not const and can be moved out of the block.
    concurrency::MainActor::shared().postAfter(kTrackingDelay, [pending = introduction]() mutable {
        const auto model = std::move(pending);
        if (model) model->requestTrackingAuthorization();
    });
}

}  // namespace

IntroductionView::IntroductionView(std::function<void()> onFinish, ui::Binding<bool> ratingRequestPresented)
    : ratingRequestPresented(std::move(ratingRequestPresented)), onFinish(std::move(onFinish)) {}

// Reads and writes the defaults on every get and set, so the flag outlives a relaunch; a missing
// key reads as false.
ui::Binding<bool> IntroductionView::storedRatingRequestPresented() {
    return ui::Binding<bool>([] { return foundation::UserDefaults::standard().boolean(kRatingRequestPresentedKey); },
                             [](bool presented) {
                                 foundation::UserDefaults::standard().set(kRatingRequestPresentedKey, presented);
                             });
}

std::optional<Event> IntroductionView::pageEvent(int index) {
    // Indexes outside the four pages give no event, so pageSelected sends nothing.
    if (index < 0 || index >= kPageCount) return std::nullopt;
    const PageReport& report = kPageReports[index];
    return Event(report.eventName, std::nullopt, std::nullopt,
                 Event::Onboarding{report.stepName, static_cast<std::uint64_t>(index + 1)});
}

ui::View IntroductionView::body() const {
    const auto requestReview = ui::Environment::current().requestReview;
    // Captured by value in the appear and change handlers, which keeps the model alive for them.
    const std::shared_ptr<Introduction> model = introduction.get();
    const auto selectedTab = this->selectedTab;
    const int selected = *selectedTab;
    const bool locked = AppAccess::locked();
    // In a preview run the translator page always shows the unlocked wording, while the welcome
    // page still follows the gate.
    const bool translatorLocked = ApplicationDelegate::isRunningForPreviews() ? false : locked;

    auto onContinue = [selectedTab, ratingRequestPresented = ratingRequestPresented, requestReview,
                       onFinish = onFinish] {
        // Example: on page 1, Continue animates to page 2. On page 3, the first press asks for a
        // review and sets the flag, and the next press calls onFinish. When there is no
        // requestReview, the flag is still set.
        if (selectedTab.get() < kPageCount - 1) {
            ui::withDefaultAnimation([&] { selectedTab.set(selectedTab.get() + 1); });
        } else if (!ratingRequestPresented.get()) {
            if (requestReview) requestReview();
            ratingRequestPresented.set(true);
        } else if (onFinish) {
            onFinish();
        }
    };
    const std::vector<ui::View> pages{
        ui::View(IntroductionWelcomeView(locked)).id(0),
        ui::View(IntroductionTranslatorView{translatorLocked}).id(1),
        ui::View(IntroductionEmojiView{}).id(2),
        ui::View(IntroductionRatingView{}).id(3),
    };

    // Copies the pages and the binding so the geometry reader can rebuild with the current insets.
    // The dots' offset and the button's padding add those insets because the whole content ignores
    // the safe area.
    auto content = [selectedTab, selected, pages, onContinue](const ui::GeometryProxy& proxy) {
        const auto gradient = gradientOfPage(selected);
        const auto pager = ui::TabView(selectedTab.binding(), pages)
                               .background(gradient ? ui::View(ui::LinearGradient(*gradient)) : ui::View());
        const auto dots = ui::View(PageControlView{8, 4, graphics::Color::rgb255(254, 72, 114),
                                                   graphics::Color::rgb255(196, 231, 255, 0.5), kPageCount,
                                                   selectedTab.binding()})
                              .offset(0, proxy.safeAreaInsets.top + kDotsBelowTopInset);
        // From the second page on, the button changes without the page's animation.
        const bool stillButton = selected >= 1;
        const auto button = ui::View(AppButton{AppButtonStyle::secondary, foundation::localized("Continue"), onContinue})
                                .frame(200, 46)
                                .padding(ui::Edge::bottom, proxy.safeAreaInsets.bottom + kButtonAboveBottomInset)
                                .id("continue")
                                .transaction([stillButton](ui::Transaction& transaction) {
                                    // Dropping the transaction's animation makes the button change
                                    // at once instead of moving with the page; on the first page
                                    // the animation is kept.
                                    if (stillButton) transaction.animation.reset();
                                });
        return pager.overlay(dots, ui::Alignment::top)
            .overlay(button, ui::Alignment::bottom)
            .ignoresSafeArea()
            .id("tabView");
    };
    return ui::GeometryReader(std::move(content))
        .onAppear([model] { pageSelected(0, model); })
        .onChange(selected, [model](const int&, const int& index) { pageSelected(index, model); });
}

}  // namespace quimbel
