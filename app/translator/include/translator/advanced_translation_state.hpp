#pragma once

#include <optional>
#include <string>
#include <variant>

#include "translator/advanced_translation_result.hpp"
#include "translator/app_error.hpp"

namespace quimbel {

// Where the advanced translation workflow stands:
// - error: the run failed with an AppError, which the screen shows;
// - recording: a recording runs; it carries the latest partial transcript, none until the first;
// - ready: the result movies exist and the one for the app is loaded for playback;
// - idle: nothing runs; the direction can be switched and a translation started;
// - processing: the transcript or phrase is final and the result movies are being made.
class AdvancedTranslationState {
public:
    enum class Case { error, recording, ready, idle, processing };

    static AdvancedTranslationState error(AppError error);
    static AdvancedTranslationState recording(std::optional<std::string> transcript = std::nullopt);
    static AdvancedTranslationState ready(AdvancedTranslationResult result);
    static AdvancedTranslationState idle();
    static AdvancedTranslationState processing();

    Case value() const;
    bool is(Case value) const { return this->value() == value; }

    // The error of an error state; nullptr otherwise.
    const AppError* appError() const;
    // The partial transcript of a recording state; none otherwise or before the first one.
    std::optional<std::string> transcript() const;
    // The result of a ready state; nullptr otherwise.
    const AdvancedTranslationResult* result() const;

    // The same case; two error states only when their errors are equal. Transcripts and
    // results are not compared.
    friend bool operator==(const AdvancedTranslationState& a, const AdvancedTranslationState& b);

private:
    struct Recording {
        std::optional<std::string> transcript;
    };
    struct Idle {};
    struct Processing {};
    using Value = std::variant<AppError, Recording, AdvancedTranslationResult, Idle, Processing>;

    explicit AdvancedTranslationState(Value value) : value_(std::move(value)) {}

    Value value_;
};

}  // namespace quimbel
