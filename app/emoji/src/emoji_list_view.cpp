/*
 * Builds the emoji browser screen: a three-column grid of cards over the wallpaper inside a
 * navigation stack, with a title and a settings button in the toolbar. Tapping a card reports the
 * selection to the list model and then pushes the entry onto the navigation path. Each push shows
 * an EmojiPlayerPage whose back action pops the path. Every path change goes through changePath,
 * which also hands the new path to onNavigationChanged when that callback is set. On appear, the
 * audio session is set to playback that mixes with other audio, and the presentation is reported.
 */
#include "emoji/emoji_list_view.hpp"

#include "analytics/analytics.hpp"
#include "emoji/emoji_browser_wallpaper_view.hpp"
#include "emoji/emoji_cell_view.hpp"
#include "emoji/emoji_player_view.hpp"
#include "events/event.hpp"
#include "foundation/locale.hpp"
#include "media/audio_session.hpp"
#include "registry/registry.hpp"
#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/collections.hpp"
#include "ui/image.hpp"
#include "ui/lazy_grid.hpp"
#include "ui/navigation.hpp"
#include "ui/scroll_view.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/display_title.hpp"

namespace quimbel {

namespace {

constexpr double columnWidth = 101;
constexpr double columnSpacing = 16;
// This gap is more than the 24 points by which a card's icon rises above its card.
constexpr double rowSpacing = 36;

// The pushed player screen. It owns the entry's sound player, made once for this push (not at
// each recomputation of the board), so the sound plays on and the screen is reported once per
// showing; popping the screen releases the player and ends its sound.
struct EmojiPlayerPage {
    EmojiPlayerPage(Emoji asset, std::function<void()> onBackButtonTap)
        : onBackButtonTap(std::move(onBackButtonTap)),
          player([asset = std::move(asset)] { return std::make_shared<EmojiPlayer>(asset); }) {}

    std::function<void()> onBackButtonTap;
    ui::StateObject<EmojiPlayer> player;

    ui::View body() const { return EmojiPlayerView(player.get(), onBackButtonTap); }
};

// The audio category is set before the presentation event is sent.
void presentScreen() {
    media::AudioSession::shared().setCategory(media::AudioSession::Category::playback,
                                              media::AudioSession::Mode::standard, {.mixWithOthers = true});
    common::sharedRegistry().resolve<common::Analytics>()->send(Event("EmojiScreenPresented"));
}

}  // namespace

EmojiListView::EmojiListView(ui::Binding<Overlays> overlays,
                             std::function<void(const NavigationPath&)> onNavigationChanged)
    : overlays(std::move(overlays)), onNavigationChanged(std::move(onNavigationChanged)) {}

ui::View EmojiListView::body() const {
    const std::shared_ptr<EmojiList> model = list.get();
    // The path handle and the callback are copied, so the actions built below do not capture this
    // view.
    const auto path = this->path;
    const auto report = onNavigationChanged;
    const auto changePath = [path, report](const std::function<void(NavigationPath&)>& change) {
        path.modify(change);
        // The path is read after the change, so the callback receives the updated path.
        if (report) report(path.get());
    };

    std::vector<ui::View> cards;
    const auto cells = model->cells();
    cards.reserve(cells.size());
    // The buttons hold only a weak reference to the model: a tap after the model is gone still
    // navigates but sends no selection event.
    std::weak_ptr<EmojiList> weakModel = model;
    for (const auto& cell : cells) {
        auto select = [weakModel, changePath, asset = cell.asset] {
            if (auto shown = weakModel.lock()) shown->emojiSelected(asset);
            changePath([&asset](NavigationPath& items) { items.push_back(asset); });
        };
        // Each button carries the cell's unique identity, so repeated ids in the catalogue do not
        // collide in the grid.
        cards.push_back(ui::Button(std::move(select), EmojiCellView{cell.asset}).id(cell.identity));
    }
    // Three fixed 101-point columns with 16 points after each of the first two give 3 × 101 + 2 ×
    // 16 = 335 points of width.
    const auto grid = ui::LazyVGrid({ui::GridItem::fixed(columnWidth, columnSpacing),
                                     ui::GridItem::fixed(columnWidth, columnSpacing), ui::GridItem::fixed(columnWidth)},
                                    std::move(cards), {.alignment = ui::HorizontalAlignment::center, .spacing = rowSpacing})
                          .compositingGroup()
                          .shadow(graphics::Color::rgb255(12, 12, 13, 0.4), 32, 0, 16)
                          .padding(ui::EdgeInsets{.top = 40, .bottom = 120});

    const auto title = ui::Text(displayTitle(foundation::localized("Sound")))
                           .font(ui::Font::custom("Airfool", 24, ui::FontWeight::bold))
                           .tracking(2)
                           .foregroundStyle(graphics::Color::white())
                           .lineLimit(1)
                           .minimumScaleFactor(0.8)
                           .truncationMode(ui::TruncationMode::tail);
    const auto overlays = this->overlays;
    const auto settings = ui::Button(
        [overlays] {
            // The settings overlay is set inside the default animation, and its origin records
            // that it came from this bar button.
            ui::withDefaultAnimation([&] { overlays.member(&Overlays::settings).set(SettingsOrigin::emojiBarButton); });
        },
        ui::Image("settings"));

    const auto root = ui::ZStack({ui::View(EmojiBrowserWallpaperView{}),
                                  ui::ScrollView(grid, {.axis = ui::Axis::vertical, .showsIndicators = true})})
                          .navigationBarTitleDisplayMode(ui::TitleDisplayMode::inlineTitle)
                          .toolbarBackground(ui::Visibility::hidden)
                          .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::principal, title},
                                    ui::ToolbarItem{ui::ToolbarPlacement::trailing, settings}});

    // Each pushed entry gets a page whose back action pops the last path item; on an empty path
    // the pop does nothing.
    const auto destination = [changePath](const Emoji& asset) {
        auto popped = [changePath] {
            changePath([](NavigationPath& items) {
                if (!items.empty()) items.pop_back();
            });
        };
        return ui::View(EmojiPlayerPage(asset, std::move(popped))).ignoresSafeArea();
    };
    return ui::NavigationStack<Emoji>(path.binding(), root, destination).onAppear(presentScreen);
}

}  // namespace quimbel
