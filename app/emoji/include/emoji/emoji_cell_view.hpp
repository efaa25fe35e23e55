#pragma once

#include "emoji/emoji.hpp"
#include "ui/view.hpp"

namespace quimbel {

// One card of the sound board, 101 × 102 points: a lilac body with a white bar along its
// bottom that holds the entry's name as written, rounded by 10 with a white rim of 3, and the
// entry's icon "emoji_<icon>_icon" at 88 × 88, standing 24 above the card's top edge.
struct EmojiCellView {
    Emoji asset;

    ui::View body() const;
};

}  // namespace quimbel
