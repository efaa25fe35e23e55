#pragma once

#include <vector>

#include "emoji/emoji_registry.hpp"
#include "ostrev/phrase.hpp"

namespace quimbel {

// The data both translation workflows read from the main bundle when their model is made.
// Neither fails: a resource that is missing, unreadable, larger than the JSON document limit
// (1 MiB) or malformed gives the empty value, and the feature that needs it stays idle. Only a
// file that cannot be read or is too large is logged (an error line naming it).

// The emoji catalogue, "registry.json".
EmojiRegistry loadEmojiRegistry();

// The phrases of "vocabulary.json", most probable first; phrases of equal probability keep
// their order from the file (the weighted choice walks them in this order). One malformed
// entry empties the whole list.
std::vector<ostrev::Phrase> loadVocabulary();

}  // namespace quimbel
