/*
 * Reads a vocabulary of weighted phrases from JSON and picks one of them by weight. Decoding fails
 * as a whole with a PhraseDecodingError naming the first bad element. Picking walks the running
 * sum of probabilities and falls back to an even draw when the weights do not reach the random
 * value.
 */
#include "ostrev/phrase.hpp"

#include <nlohmann/json.hpp>

#include "foundation/json_reading.hpp"

namespace ostrev {

PhraseDecodingError::PhraseDecodingError(const std::string& description)
    : foundation::Error("Ostrev.Phrase", 1, description) {}

namespace {

Phrase decodePhrase(const nlohmann::json& element, std::size_t index) {
    auto where = "phrase " + std::to_string(index);
    // Each element needs a string "text" and a numeric "probability"; other keys are ignored.
    if (!element.is_object()) throw PhraseDecodingError(where + " is not an object");
    auto text = element.find("text");
    if (text == element.end()) throw PhraseDecodingError(where + " has no \"text\"");
    if (!text->is_string()) throw PhraseDecodingError(where + ": \"text\" is not a string");
    auto probability = element.find("probability");
    if (probability == element.end()) throw PhraseDecodingError(where + " has no \"probability\"");
    if (!probability->is_number()) throw PhraseDecodingError(where + ": \"probability\" is not a number");
    return Phrase{text->get<std::string>(), probability->get<double>()};
}

}  // namespace

std::vector<Phrase> decodePhrases(std::string_view json) {
    nlohmann::json document;
    try {
        document = foundation::parseJSON(json);
    } catch (const foundation::JSONReadingError& error) {
        // A parse error keeps its own description behind a prefix naming the vocabulary.
        throw PhraseDecodingError("the vocabulary is " + error.localizedDescription());
    }
    if (!document.is_array()) throw PhraseDecodingError("the vocabulary is not a list");
    std::vector<Phrase> phrases;
    phrases.reserve(document.size());
    // Elements are decoded in order, so the first bad one stops the whole decoding.
    for (std::size_t index = 0; index < document.size(); ++index)
        phrases.push_back(decodePhrase(document[index], index));
    return phrases;
}

// Example: probabilities 0.2, 0.5 and 0.3 with r = 0.65 give running sums 0.2 then 0.7, so index
// 1; weights summing to 0.6 with r = 0.8 give nullopt.
std::optional<std::size_t> weightedPhraseIndex(std::span<const Phrase> phrases, double r) {
    double runningSum = 0.0;
    for (std::size_t index = 0; index < phrases.size(); ++index) {
        runningSum += phrases[index].probability;
        if (r < runningSum) return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> choosePhraseIndex(std::span<const Phrase> phrases, foundation::RandomSource& random) {
    if (phrases.empty()) return std::nullopt;
    if (auto index = weightedPhraseIndex(phrases, random.unitDouble())) return index;
    // Reached only when the draw exceeds the summed weights; the index then comes from
    // random.uniform bounded by the last index.
    return static_cast<std::size_t>(random.uniform(phrases.size() - 1));
}

}  // namespace ostrev
