#include "translator/translator_resources.hpp"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "foundation/bundle.hpp"
#include "foundation/error.hpp"

namespace quimbel {

namespace {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> contentsOf(const foundation::URL& url) {
    std::ifstream file(url.path(), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream contents;
    contents << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return contents.str();
}

}  // namespace

EmojiRegistry loadEmojiRegistry() {
    const auto url = foundation::Bundle::main().url("registry", ".json");
    if (!url) return {};
    const auto contents = contentsOf(*url);
    if (!contents) return {};
    try {
        return EmojiRegistry::decode(*contents);
    } catch (const foundation::Error&) {
        return {};
    }
}

std::vector<ostrev::Phrase> loadVocabulary() {
    const auto url = foundation::Bundle::main().url("vocabulary", "json");
    if (!url) return {};
    const auto contents = contentsOf(*url);
    if (!contents) return {};
    std::vector<ostrev::Phrase> phrases;
    try {
        phrases = ostrev::decodePhrases(*contents);
    } catch (const foundation::Error&) {
        return {};
    }
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const ostrev::Phrase& a, const ostrev::Phrase& b) { return a.probability > b.probability; });
    return phrases;
}

}  // namespace quimbel
