#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/error.hpp"
#include "foundation/random_source.hpp"

namespace ostrev {

// One entry of the vocabulary the pet "recognizer" answers from: the phrase shown to the user
// and its weight in the weighted choice, its share of [0, 1).
struct Phrase {
    std::string text;
    double probability = 0;
};

// A vocabulary document that is not a list of phrases; the description says what is wrong.
class PhraseDecodingError : public foundation::Error {
public:
    explicit PhraseDecodingError(const std::string& description);
};

// Decodes a vocabulary document: a JSON array of objects, each with "text" (a string) and
// "probability" (a number; integers are accepted). Other members are ignored. A missing key
// or a value of the wrong type fails the whole document; nothing is substituted. The order
// of the document is kept.
std::vector<Phrase> decodePhrases(std::string_view json);

// The weighted phrase choice for one draw r in [0, 1): walking the phrases in their order,
// the first one whose running sum of probabilities exceeds r (strictly). Nothing when the
// whole sum is at most r; the caller then picks uniformly.
std::optional<std::size_t> weightedPhraseIndex(std::span<const Phrase> phrases, double r);

// The whole choice: r is a 53-bit uniform draw from `random`; when no phrase takes it, an
// unbiased uniform index from the same source. Nothing for an empty list.
std::optional<std::size_t> choosePhraseIndex(std::span<const Phrase> phrases, foundation::RandomSource& random);

}  // namespace ostrev
