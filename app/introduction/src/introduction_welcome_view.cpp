/*
 * The first introduction page: a subtitle that depends on the wording gate, plus a disclaimer
 * alert. Each appearance calls scheduleDisclaimer. Outside previews, and when the configuration
 * enables it, scheduleDisclaimer sets the page's alert flag 0.3 s later on the main actor. The
 * alert is bound to that flag.
 */
#include "introduction/introduction_welcome_view.hpp"

#include <chrono>

#include "concurrency/main_actor.hpp"
#include "config/config.hpp"
#include "foundation/locale.hpp"
#include "introduction/introduction_page.hpp"
#include "registry/registry.hpp"
#include "startup/application_delegate.hpp"
#include "ui/alert.hpp"
#include "ui/style.hpp"

namespace quimbel {

namespace {

using foundation::localized;

constexpr auto disclaimerDelay = std::chrono::milliseconds(300);

// Passed whole through localized, so the lookup key is the entire text, line breaks included.
const char* const disclaimerMessage =
    "Quimbel is an entertainment app designed to simulate playful interactions with your pet.\n\n"
    " The app does not translate or interpret real meanings from cat meows or other animal sounds. Any perceived "
    "translations are fictional and meant purely for entertainment.\n\n"
    "Please use Quimbel as a fun experience, not as a tool for actual communication with pets.";

// The delayed change holds the page's state storage, never the page: once the page is gone
// the change reaches no view, and nothing is shown.
void scheduleDisclaimer(const ui::State<bool>& showDisclaimerAlert) {
    // Checked before the configuration, so a preview run never resolves Config.
    if (ApplicationDelegate::isRunningForPreviews()) return;
    if (!common::sharedRegistry().resolve<common::Config>()->displayDisclaimerAlert()) return;
    concurrency::MainActor::shared().postAfter(disclaimerDelay, [showDisclaimerAlert] { showDisclaimerAlert.set(true); });
}

}  // namespace

IntroductionWelcomeView::IntroductionWelcomeView(bool locked) : locked(locked) {}

graphics::LinearGradient IntroductionWelcomeView::gradient() {
    return ui::linearGradient({graphics::Color::rgb255(74, 48, 170), graphics::Color::rgb255(111, 83, 253)},
                              graphics::UnitPoint::top(), graphics::UnitPoint::bottom());
}

ui::View IntroductionWelcomeView::body() const {
    const auto subtitle =
        locked ? localized("Ready to play with your furry friends?") : localized("Ready to chat with your furry friends?");
    // Copied so the appear handler captures the state storage rather than the page value.
    const auto showDisclaimerAlert = this->showDisclaimerAlert;
    return ui::View(IntroductionPage{gradient(), "onboarding_welcome", localized("Welcome to Quimbel"), subtitle})
        .onAppear([showDisclaimerAlert] { scheduleDisclaimer(showDisclaimerAlert); })
        .alert(localized("Quimbel Disclaimer"), showDisclaimerAlert.binding(),
               {ui::AlertButton{localized("I understand"), nullptr, ui::AlertButtonRole::normal}},
               localized(disclaimerMessage));
}

}  // namespace quimbel
