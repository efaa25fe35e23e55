/*
 * Builds the set of PocketSphinx files from the model folder fixed at build time and two
 * environment variables, and describes that set for logs. The acoustic model and dictionary always
 * come from the en-us folder. A grammar variable wins over a language-model variable, and with
 * neither set the installed en-us.lm.bin is used.
 */
#include "speech_model.hpp"

#include <algorithm>
#include <cctype>

#include "foundation/process_info.hpp"

#ifndef QUIMBEL_POCKETSPHINX_MODELDIR
#error "QUIMBEL_POCKETSPHINX_MODELDIR must name PocketSphinx's model folder"
#endif

namespace speech::detail {

namespace {

std::optional<std::filesystem::path> configuredFile(const std::string& variable) {
    auto value = foundation::ProcessInfo::environment(variable);
    // Unset, empty or all-whitespace values give none. The cast to unsigned char keeps isspace
    // away from negative chars.
    if (!value || std::all_of(value->begin(), value->end(), [](unsigned char c) { return std::isspace(c); }))
        return std::nullopt;
    return std::filesystem::path(*value);
}

}  // namespace

std::string SpeechModel::description() const {
    if (grammar) return "grammar " + grammar->string();
    // With neither file set, value_or gives an empty path and the text ends in "language model ".
    return "language model " + languageModel.value_or(std::filesystem::path()).string();
}

SpeechModel SpeechModel::fromEnvironment() {
    const std::filesystem::path english = std::filesystem::path(QUIMBEL_POCKETSPHINX_MODELDIR) / "en-us";
    SpeechModel model;
    model.acousticModel = english / "en-us";
    model.dictionary = english / "cmudict-en-us.dict";
    // When both variables are set only the grammar is taken, so at most one of grammar and
    // languageModel is ever filled here.
    if (auto grammar = configuredFile("QUIMBEL_SPEECH_GRAMMAR")) {
        model.grammar = grammar;
    } else if (auto languageModel = configuredFile("QUIMBEL_SPEECH_LM")) {
        model.languageModel = languageModel;
    } else {
        model.languageModel = english / "en-us.lm.bin";
    }
    return model;
}

}  // namespace speech::detail
