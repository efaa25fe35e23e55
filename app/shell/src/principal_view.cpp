/*
 * Assembles the main screen from the selected tab's content, the optional tab bar and the settings
 * overlay, stacked in that order so the overlay lies over the bar. The workflow is a state object
 * made once by the constructor's factory, so every drawing of the translator tab reads the same
 * mode. The emoji list reports its navigation path back, and only an empty path shows the bar; the
 * reminders' set-up runs as a task of the whole stack.
 */
#include "shell/principal_view.hpp"

#include <memory>

#include "app/app_access.hpp"
#include "emoji/emoji_list_view.hpp"
#include "registry/registry.hpp"
#include "reminders/push_notification_scheduler.hpp"
#include "settings/settings_overlay_view.hpp"
#include "shell/principal_tab_bar.hpp"
#include "shell/translator_screen.hpp"
#include "ui/collections.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

namespace {

// The reminders' set-up, awaited each time the main screen is shown.
asio::awaitable<void> setUpReminders() {
    // The scheduler is resolved from the shared registry at each set-up.
    const auto scheduler = common::sharedRegistry().resolve<PushNotificationScheduler>();
    co_await scheduler->setup();
}

}  // namespace

PrincipalView::PrincipalView() : appMode([] { return std::make_shared<Workflow>(ApplicationMode::current()); }) {}

PrincipalView::PrincipalView(ApplicationMode appMode)
    : appMode([appMode] { return std::make_shared<Workflow>(appMode); }) {}

graphics::Color PrincipalView::tabBarBackgroundColor() { return graphics::Color::rgb255(116, 44, 239); }

ui::View PrincipalView::body() const {
    const auto overlays = this->overlays.binding();
    ui::View content;
    // Only the selected branch builds a view, each with its own id, so switching tabs replaces one
    // screen with the other.
    if (*tab == PrincipalToolbarTab::translator) {
        const ApplicationMode mode = appMode->mode;
        const bool locked = AppAccess::locked();
        content = translatorScreen(mode, overlays, locked)
                      .padding(ui::Edges(ui::Edge::bottom), translatorBottomPadding)
                      .id("translator-tab");
    } else {
        const auto visible = isTabBarVisible;
        // The bar shows only while the board's navigation path is empty, that is while the board
        // is at its root.
        auto navigationChanged = [visible](const EmojiListView::NavigationPath& path) { visible.set(path.empty()); };
        content = ui::View(EmojiListView(overlays, std::move(navigationChanged))).ignoresSafeArea().id("emoji-tab");
    }
    const auto tabBar = ui::If(*isTabBarVisible, PrincipalTabBar{AppAccess::locked(), tab.binding(), tabBarBackgroundColor()});
    return ui::ZStack({content, tabBar, SettingsOverlayView{overlays}})
        .task([] { return setUpReminders(); }, ui::TaskPriority::userInitiated);
}

}  // namespace quimbel
