#pragma once

#include <variant>

#include "translator/app_error.hpp"
#include "translator/simple_translation_result.hpp"

namespace quimbel {

// Where the basic translation workflow stands:
// - error: the run failed with an AppError, which the screen shows until the model resets;
// - ready: an answer is loaded and can be played;
// - idle: nothing runs; the initial state;
// - recording: the cat is being recorded (pet mode), or the app pretends to listen (human mode);
// - processing: the recording has ended and the answer is being prepared.
class SimpleTranslationState {
public:
    enum class Case { error, ready, idle, recording, processing };

    static SimpleTranslationState error(AppError error);
    static SimpleTranslationState ready(SimpleTranslationResult result);
    static SimpleTranslationState idle();
    static SimpleTranslationState recording();
    static SimpleTranslationState processing();

    Case value() const;
    bool is(Case value) const { return this->value() == value; }

    // The error of an error state; nullptr otherwise.
    const AppError* appError() const;
    // The answer of a ready state; nullptr otherwise.
    const SimpleTranslationResult* result() const;

    // The same case; two error states only when their errors are equal (AppError's ==). Any two
    // ready states are equal: their answers are not compared.
    friend bool operator==(const SimpleTranslationState& a, const SimpleTranslationState& b);

private:
    struct Idle {};
    struct Recording {};
    struct Processing {};
    // In the order of Case.
    using Value = std::variant<AppError, SimpleTranslationResult, Idle, Recording, Processing>;

    explicit SimpleTranslationState(Value value) : value_(std::move(value)) {}

    Value value_;
};

}  // namespace quimbel
