/*
 * Stacks the translation screen over the usual window content once the appIsReady notification
 * arrives, setting isReady inside the default animation so the screen comes in with the app-state
 * transition.
 */
#include "shell/basic_translation_root_view.hpp"

#include "app/app_access.hpp"
#include "app/notification_names.hpp"
#include "foundation/notification_center.hpp"
#include "shell/quimbel_app_view.hpp"
#include "translator/simple_translation_view.hpp"
#include "ui/animation.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

ui::View BasicTranslationRootView::body() const {
    ui::View translator;
    // Before readiness the second layer is an empty view, so the stack shows only the app view.
    if (*isReady) {
        translator = ui::View(SimpleTranslationView(overlays.binding(), AppAccess::locked()))
                         .transition(QuimbelAppView::appStateTransition())
                         .id("basic-translation");
    }
    // The state handle is copied so the notification handler can still set it after body()
    // returns.
    const auto ready = isReady;
    return ui::ZStack({ui::View(QuimbelAppView{}), translator})
        .onReceive(foundation::NotificationCenter::defaultCenter().publisher(NotificationName::appIsReady),
                   [ready](const foundation::Notification&) { ui::withDefaultAnimation([&] { ready.set(true); }); });
}

}  // namespace quimbel
