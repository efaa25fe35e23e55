#pragma once

#include <string>
#include <vector>

#include "concurrency/observable.hpp"
#include "emoji/emoji_registry.hpp"

namespace quimbel {

// One card of the emoji grid: the entry and an identity that no other card of the grid shares.
struct EmojiCell {
    // The entry's id; a second or later entry with an id seen before in the catalogue gets the
    // id followed by "#" and its occurrence (2, 3, …), so that every entry still has its card.
    std::string identity;
    Emoji asset;
    bool operator==(const EmojiCell&) const = default;
};

// The model behind the emoji grid: the catalogue, loaded from the main bundle when the model
// is made, and the report of a picked entry. Used on the main actor.
class EmojiList final : public concurrency::ObservableObject {
public:
    // Loads "registry.json"; a missing, unreadable, undecodable or too large (over 1 MiB)
    // catalogue gives an empty one. Only a file that cannot be read or is too large is logged.
    EmojiList();

    const concurrency::Published<EmojiRegistry>& emojiRegistry() const { return emojiRegistry_; }

    // The grid's cards: the catalogue sorted by `sort`, ascending, entries with equal sorts in
    // catalogue order.
    std::vector<EmojiCell> cells() const;

    // Reports that the user picked `emoji` ("EmojiSelected"); changes nothing in the model.
    void emojiSelected(const Emoji& emoji) const;

private:
    concurrency::Published<EmojiRegistry> emojiRegistry_;
};

}  // namespace quimbel
