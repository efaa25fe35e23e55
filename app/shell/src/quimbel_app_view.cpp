#include "shell/quimbel_app_view.hpp"

#include "emoji/emoji_list_view.hpp"
#include "foundation/process_info.hpp"
#include "shell/app_intro_view.hpp"
#include "translator/advanced_translation_view.hpp"

namespace quimbel {

ui::Transition QuimbelAppView::appStateTransition() {
    return ui::Transition::asymmetric(ui::Transition::move(ui::Edge::trailing), ui::Transition::move(ui::Edge::leading));
}

ui::View QuimbelAppView::body() const {
    const auto router = this->router.get();
    if (router->state() == ApplicationState::splash) {
        std::weak_ptr<ApplicationRouter> weakRouter = router;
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
    // The introduction and the main screen are not part of the program yet: both states show
    // the sound board, which keeps its place when the state moves on from one to the other.
    return ui::View(EmojiListView(overlays.binding(), nullptr)).ignoresSafeArea().transition(appStateTransition()).id("sound-board");
}

}  // namespace quimbel
