/*
 * Wraps a variant whose alternatives are an error, a recording with an optional transcript, a
 * result, and two empty cases, idle and processing. The factories build each alternative by index.
 * Each accessor returns null or empty unless the matching alternative is held. Equality compares
 * the case and, only for errors, the error value, so two ready or two recording states are equal
 * whatever their result or transcript.
 */
#include "translator/advanced_translation_state.hpp"

namespace quimbel {

AdvancedTranslationState AdvancedTranslationState::error(AppError error) {
    return AdvancedTranslationState(Value(std::in_place_index<0>, std::move(error)));
}

AdvancedTranslationState AdvancedTranslationState::recording(std::optional<std::string> transcript) {
    return AdvancedTranslationState(Value(std::in_place_index<1>, Recording{std::move(transcript)}));
}

AdvancedTranslationState AdvancedTranslationState::ready(AdvancedTranslationResult result) {
    return AdvancedTranslationState(Value(std::in_place_index<2>, std::move(result)));
}

AdvancedTranslationState AdvancedTranslationState::idle() {
    return AdvancedTranslationState(Value(std::in_place_index<3>));
}

AdvancedTranslationState AdvancedTranslationState::processing() {
    return AdvancedTranslationState(Value(std::in_place_index<4>));
}

// The alternatives of Value are in the order of Case.
AdvancedTranslationState::Case AdvancedTranslationState::value() const { return static_cast<Case>(value_.index()); }

const AppError* AdvancedTranslationState::appError() const { return std::get_if<0>(&value_); }

std::optional<std::string> AdvancedTranslationState::transcript() const {
    if (const auto* recording = std::get_if<1>(&value_)) return recording->transcript;
    return std::nullopt;
}

const AdvancedTranslationResult* AdvancedTranslationState::result() const { return std::get_if<2>(&value_); }

bool operator==(const AdvancedTranslationState& a, const AdvancedTranslationState& b) {
    if (a.value() != b.value()) return false;
    // The cases matched above, so b also holds an error and b.appError() is non-null here.
    if (const AppError* error = a.appError()) return *error == *b.appError();
    return true;
}

}  // namespace quimbel
