#pragma once

#include <functional>
#include <memory>

#include "emoji/emoji_player.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The screen of one sound: the entry's hero picture over the paw-print wallpaper, under a bar
// with a back button and the entry's name as its title.
// - Idle: a gradient disc with a white rim behind the picture and the hint "Tap to play the
//   sound" below it.
// - Playing: the looping pulse and three bolts replace the disc; the hint goes.
// A tap on the picture or the disc starts the sound, or stops it while it plays; a tap anywhere
// else stops it. The back button stops the sound, then calls `onBackButtonTap`. Each time the
// screen is shown it reports so through the player and activates the audio session.
// The screen observes the player; whoever pushes the screen owns it.
struct EmojiPlayerView {
    EmojiPlayerView(std::shared_ptr<EmojiPlayer> player, std::function<void()> onBackButtonTap);

    ui::ObservedObject<EmojiPlayer> player;
    std::function<void()> onBackButtonTap;
    // The looping animations "pulse.json" and "bolt.json" (the bolt is shown three times).
    ui::View pulse;
    ui::View bolt;

    ui::View body() const;
};

}  // namespace quimbel
