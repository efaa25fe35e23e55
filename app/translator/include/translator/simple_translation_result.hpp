#pragma once

#include <string>
#include <variant>

#include "emoji/emoji.hpp"
#include "foundation/url.hpp"

namespace quimbel {

// The basic workflow's answer:
// - emoji: in human mode, a catalogue entry that may answer in the translator; its sound plays;
// - text: in pet mode, the phrase drawn from the vocabulary and the cat's own recording, which
//   plays back under the phrase.
class SimpleTranslationResult {
public:
    struct Text {
        std::string phrase;
        foundation::URL recording;
    };

    static SimpleTranslationResult emoji(Emoji entry) { return SimpleTranslationResult(Value(std::move(entry))); }
    static SimpleTranslationResult text(std::string phrase, foundation::URL recording) {
        return SimpleTranslationResult(Value(Text{std::move(phrase), std::move(recording)}));
    }

    // The entry of an emoji answer; nullptr for a text answer.
    const Emoji* emojiEntry() const { return std::get_if<Emoji>(&value_); }
    // The phrase and recording of a text answer; nullptr for an emoji answer.
    const Text* textAnswer() const { return std::get_if<Text>(&value_); }

private:
    using Value = std::variant<Emoji, Text>;
    explicit SimpleTranslationResult(Value value) : value_(std::move(value)) {}

    Value value_;
};

}  // namespace quimbel
