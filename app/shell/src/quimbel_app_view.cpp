#include "shell/quimbel_app_view.hpp"

#include "foundation/locale.hpp"
#include "shell/app_intro_view.hpp"
#include "ui/color.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace quimbel {

ui::Transition QuimbelAppView::appStateTransition() {
    return ui::Transition::asymmetric(ui::Transition::move(ui::Edge::trailing), ui::Transition::move(ui::Edge::leading));
}

ui::View QuimbelAppView::body() const {
    const auto router = this->router.get();
    const ApplicationState state = router->state();
    ui::View screen;
    if (state == ApplicationState::splash) {
        std::weak_ptr<ApplicationRouter> weakRouter = router;
        screen = ui::View(AppIntroView()).onAppear([weakRouter] {
            if (auto shown = weakRouter.lock()) shown->start();
        });
    } else {
        screen = UpcomingScreenView{state};
    }
    return screen.transition(appStateTransition()).id(state);
}

ui::View UpcomingScreenView::body() const {
    const std::string message = state == ApplicationState::onboarding
                                    ? foundation::localized("The introduction comes next.")
                                    : foundation::localized("The main screen comes next.");
    return ui::ZStack({ui::Color::rgb255(116, 44, 239).ignoresSafeArea(),
                       ui::Text(message)
                           .font(ui::Font::custom("MakiSans-Regular", 22))
                           .foregroundStyle(graphics::Color::white())
                           .multilineTextAlignment(ui::TextAlignment::center)
                           .padding(32)});
}

}  // namespace quimbel
