/*
 * Holds the emoji catalogue read from the bundle's registry.json and turns it into grid cells with
 * unique identities in sort order; a selection sends an analytics event. Loading never throws: a
 * missing file, unreadable contents or a decoding error each leave an empty catalogue.
 */
#include "emoji/emoji_list.hpp"

#include <algorithm>
#include <map>

#include "analytics/analytics.hpp"
#include "events/event.hpp"
#include "foundation/bundle.hpp"
#include "foundation/json_reading.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {

EmojiRegistry loadCatalogue() {
    const auto url = foundation::Bundle::main().url("registry", ".json");
    if (!url) return {};
    const auto contents = foundation::readJSONDocumentFile(url->path());
    if (!contents) return {};
    try {
        return EmojiRegistry::decode(*contents);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

EmojiList::EmojiList() : emojiRegistry_(*this, loadCatalogue()) {}

std::vector<EmojiCell> EmojiList::cells() const {
    std::vector<EmojiCell> cells;
    std::map<std::string, int> occurrences;
    for (const auto& asset : emojiRegistry_->assets) {
        std::string identity = asset.id.uuidString();
        // Repeated ids get a numbered suffix so identities stay unique: the first entry keeps the
        // bare id, a second with the same id becomes id#2, and a third becomes id#3.
        const int occurrence = ++occurrences[identity];
        if (occurrence > 1) identity += "#" + std::to_string(occurrence);
        cells.push_back({std::move(identity), asset});
    }
    // The sort is stable, so entries with equal sort values keep their catalogue order.
    std::stable_sort(cells.begin(), cells.end(),
                     [](const EmojiCell& a, const EmojiCell& b) { return a.asset.sort < b.asset.sort; });
    return cells;
}

void EmojiList::emojiSelected(const Emoji& emoji) const {
    common::sharedRegistry().resolve<common::Analytics>()->send(Event::emojiSelected(emoji));
}

}  // namespace quimbel
