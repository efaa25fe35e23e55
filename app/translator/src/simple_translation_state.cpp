/*
 * Builds the five cases of a translation state, each tagged by its place in one variant: error
 * carries an AppError, ready carries a result, and idle, recording and processing carry nothing.
 * value() turns the variant's index into a Case, and the two accessors give a pointer to the
 * payload or null when the state holds another case.
 */
#include "translator/simple_translation_state.hpp"

namespace quimbel {

SimpleTranslationState SimpleTranslationState::error(AppError error) {
    return SimpleTranslationState(Value(std::in_place_index<0>, std::move(error)));
}

SimpleTranslationState SimpleTranslationState::ready(SimpleTranslationResult result) {
    return SimpleTranslationState(Value(std::in_place_index<1>, std::move(result)));
}

SimpleTranslationState SimpleTranslationState::idle() { return SimpleTranslationState(Value(std::in_place_index<2>)); }

SimpleTranslationState SimpleTranslationState::recording() {
    return SimpleTranslationState(Value(std::in_place_index<3>));
}

SimpleTranslationState SimpleTranslationState::processing() {
    return SimpleTranslationState(Value(std::in_place_index<4>));
}

// The cast holds only while Case lists its cases in the variant's order: error, ready, idle,
// recording, processing.
SimpleTranslationState::Case SimpleTranslationState::value() const { return static_cast<Case>(value_.index()); }

const AppError* SimpleTranslationState::appError() const { return std::get_if<0>(&value_); }

const SimpleTranslationResult* SimpleTranslationState::result() const { return std::get_if<1>(&value_); }

// Two ready states count as equal whatever their results; only errors also compare their payloads.
bool operator==(const SimpleTranslationState& a, const SimpleTranslationState& b) {
    if (a.value() != b.value()) return false;
    // Same case here, so b also holds an error and its pointer is not null.
    if (const AppError* error = a.appError()) return *error == *b.appError();
    return true;
}

}  // namespace quimbel
