#include "emoji/emoji_list.hpp"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "analytics/analytics.hpp"
#include "events/event.hpp"
#include "foundation/bundle.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {

EmojiRegistry loadCatalogue() {
    const auto url = foundation::Bundle::main().url("registry", ".json");
    if (!url) return {};
    std::ifstream file(url->path(), std::ios::binary);
    if (!file) return {};
    std::ostringstream contents;
    contents << file.rdbuf();
    try {
        return EmojiRegistry::decode(contents.str());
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
        const int occurrence = ++occurrences[identity];
        if (occurrence > 1) identity += "#" + std::to_string(occurrence);
        cells.push_back({std::move(identity), asset});
    }
    std::stable_sort(cells.begin(), cells.end(),
                     [](const EmojiCell& a, const EmojiCell& b) { return a.asset.sort < b.asset.sort; });
    return cells;
}

void EmojiList::emojiSelected(const Emoji& emoji) const {
    common::sharedRegistry().resolve<common::Analytics>()->send(Event::emojiSelected(emoji));
}

}  // namespace quimbel
