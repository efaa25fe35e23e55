#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace speech::detail {

// The files PocketSphinx is started with: the US English acoustic model and dictionary, and
// either a language model or a JSGF grammar.
struct SpeechModel {
    std::filesystem::path acousticModel;
    std::filesystem::path dictionary;
    std::optional<std::filesystem::path> languageModel;
    std::optional<std::filesystem::path> grammar;

    // "grammar /srv/hello.gram", "language model /usr/share/.../en-us.lm.bin".
    std::string description() const;

    bool operator==(const SpeechModel&) const = default;

    // The installed model with the full English language model, unless QUIMBEL_SPEECH_GRAMMAR
    // or else QUIMBEL_SPEECH_LM names another file (a blank value counts as unset).
    static SpeechModel fromEnvironment();
};

}  // namespace speech::detail
