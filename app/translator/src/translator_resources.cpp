/*
 * Loads the bundled emoji registry and the phrase vocabulary from JSON files in the main bundle.
 * Each loader returns an empty result if the file is missing, cannot be read or fails to decode,
 * so callers cannot tell a missing resource from an empty one.
 */
#include "translator/translator_resources.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "foundation/bundle.hpp"
#include "foundation/error.hpp"
#include "foundation/json_reading.hpp"

namespace quimbel {

EmojiRegistry loadEmojiRegistry() {
    const auto url = foundation::Bundle::main().url("registry", ".json");
    if (!url) return {};
    const auto contents = foundation::readJSONDocumentFile(url->path());
    if (!contents) return {};
    try {
        // A foundation::Error from decoding becomes an empty registry; exceptions of other types
        // still propagate.
        return EmojiRegistry::decode(*contents);
    } catch (const foundation::Error&) {
        return {};
    }
}

std::vector<ostrev::Phrase> loadVocabulary() {
    const auto url = foundation::Bundle::main().url("vocabulary", "json");
    if (!url) return {};
    const auto contents = foundation::readJSONDocumentFile(url->path());
    if (!contents) return {};
    std::vector<ostrev::Phrase> phrases;
    try {
        phrases = ostrev::decodePhrases(*contents);
    } catch (const foundation::Error&) {
        return {};
    }
    // Phrases are ordered by falling probability, and the sort is stable, so equal probabilities
    // keep their file order: 0.2 (a), 0.5, 0.2 (b) becomes 0.5, 0.2 (a), 0.2 (b).
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const ostrev::Phrase& a, const ostrev::Phrase& b) { return a.probability > b.probability; });
    return phrases;
}

}  // namespace quimbel
