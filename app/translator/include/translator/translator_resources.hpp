#pragma once

#include <vector>

#include "emoji/emoji_registry.hpp"
#include "ostrev/phrase.hpp"

namespace quimbel {

// The data both translation workflows read from the main bundle when their model is made.
// Neither fails: a resource that is missing, unreadable or malformed gives the empty value,
// without a word, and the feature that needs it stays idle.

// The emoji catalogue, "registry.json".
EmojiRegistry loadEmojiRegistry();

// The phrases of "vocabulary.json", most probable first; phrases of equal probability keep
// their order from the file (the weighted choice walks them in this order). One malformed
// entry empties the whole list.
std::vector<ostrev::Phrase> loadVocabulary();

}  // namespace quimbel
