#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "emoji/emoji.hpp"
#include "emoji/emoji_list.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The sound board: every entry of the catalogue as a card, three to a row in the order of
// their `sort`, over the paw-print wallpaper, under a bar with the title "Sound" and a settings
// button, in a navigation stack of its own.
// - Each time the stack is shown, the audio session is set to playback mixed with other sounds
//   and "EmojiScreenPresented" is sent.
// - A tap on a card reports the pick ("EmojiSelected"), pushes the player screen of that entry
//   with a sound player made for this push, and tells `onNavigationChanged` the new path. The
//   player screen's back action pops it and tells the path again.
// - The settings button opens the settings sheet: `overlays.settings` becomes the emoji bar's
//   button, inside the default animation.
// The list model and the path live as long as the view's identity.
struct EmojiListView {
    using NavigationPath = std::vector<Emoji>;

    EmojiListView(ui::Binding<Overlays> overlays, std::function<void(const NavigationPath&)> onNavigationChanged);

    ui::Binding<Overlays> overlays;
    std::function<void(const NavigationPath&)> onNavigationChanged;
    ui::StateObject<EmojiList> list{[] { return std::make_shared<EmojiList>(); }};
    ui::State<NavigationPath> path;

    ui::View body() const;
};

}  // namespace quimbel
