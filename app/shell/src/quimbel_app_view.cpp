/*
 * Picks the root screen from the router's current state and gives each one its own id and the same
 * slide transition, so a change of state replaces the screen and animates the swap. The screens'
 * callbacks hold the router weakly and do nothing once it is gone.
 */
#include "shell/quimbel_app_view.hpp"

#include "introduction/introduction_view.hpp"
#include "shell/app_intro_view.hpp"
#include "shell/principal_view.hpp"

namespace quimbel {

ui::Transition QuimbelAppView::appStateTransition() {
    // Insertion moves in from the trailing edge; removal moves out to the leading edge.
    return ui::Transition::asymmetric(ui::Transition::move(ui::Edge::trailing), ui::Transition::move(ui::Edge::leading));
}

ui::View QuimbelAppView::body() const {
    const auto router = this->router.get();
    std::weak_ptr<ApplicationRouter> weakRouter = router;
    switch (router->state().get()) {
        case ApplicationState::splash:
            // The router is started from onAppear, each time the splash appears.
            return ui::View(AppIntroView())
                .onAppear([weakRouter] {
                    if (auto shown = weakRouter.lock()) shown->start();
                })
                .transition(appStateTransition())
                .id("splash");
        case ApplicationState::onboarding: {
            auto finish = [weakRouter] {
                if (auto shown = weakRouter.lock()) shown->completeOnboarding();
            };
            return ui::View(IntroductionView(std::move(finish))).transition(appStateTransition()).id("introduction");
        }
        case ApplicationState::main:
            // The workflow of the translator tab is chosen here, once, when the main screen is made.
            return ui::View(PrincipalView()).transition(appStateTransition()).id("main");
    }
    // Reached only by a state outside the three cases, and then the window shows nothing.
    return ui::View();
}

}  // namespace quimbel
