#include "shell/quimbel_app_view.hpp"

#include <string>

#include "emoji/emoji_list_view.hpp"
#include "foundation/process_info.hpp"
#include "introduction/introduction_view.hpp"
#include "settings/settings_overlay_view.hpp"
#include "shell/app_intro_view.hpp"
#include "ui/stacks.hpp"
#include "translator/advanced_translation_view.hpp"

namespace quimbel {

QuimbelAppView::QuimbelAppView() {
    // Until the main screen exists: the screen a developer asks to see after the splash.
    const std::string screen = foundation::ProcessInfo::environment("QUIMBEL_SCREEN").value_or("");
    if (screen == "introduction") introductionRequested = ui::State<bool>(true);
    if (screen == "settings") overlays = ui::State<Overlays>(Overlays{SettingsOrigin::emojiBarButton, std::nullopt});
}

ui::Transition QuimbelAppView::appStateTransition() {
    return ui::Transition::asymmetric(ui::Transition::move(ui::Edge::trailing), ui::Transition::move(ui::Edge::leading));
}

ui::View QuimbelAppView::body() const {
    const auto router = this->router.get();
    std::weak_ptr<ApplicationRouter> weakRouter = router;
    if (router->state() == ApplicationState::splash) {
        return ui::View(AppIntroView())
            .onAppear([weakRouter] {
                if (auto shown = weakRouter.lock()) shown->start();
            })
            .transition(appStateTransition())
            .id("splash");
    }
    // Until the main screen exists, QUIMBEL_SCREEN=translator shows the translator instead.
    if (foundation::ProcessInfo::environment("QUIMBEL_SCREEN") == "translator") {
        return ui::View(AdvancedTranslationView(overlays.binding()))
            .ignoresSafeArea()
            .transition(appStateTransition())
            .id("translator");
    }
    if (router->state() == ApplicationState::onboarding || *introductionRequested) {
        const auto requested = introductionRequested;
        auto finish = [weakRouter, requested] {
            ui::withDefaultAnimation([&] { requested.set(false); });
            if (auto shown = weakRouter.lock()) shown->completeOnboarding();
        };
        return ui::View(IntroductionView(std::move(finish))).transition(appStateTransition()).id("introduction");
    }
    // The main screen is not part of the program yet: the sound board stands in for it.
    return ui::ZStack({ui::View(EmojiListView(overlays.binding(), nullptr)).ignoresSafeArea(),
                       SettingsOverlayView{overlays.binding()}})
        .transition(appStateTransition())
        .id("sound-board");
}

}  // namespace quimbel
