/*
 * Builds the app's error values. Each named constructor pairs a case with localized text for the
 * user, and the base foundation::Error carries that text with the case's number as its code. Only
 * avFoundation errors keep a message of their own. id() folds that message into the identifier and
 * operator== compares it, while every other case is equal by case alone.
 */
#include "translator/app_error.hpp"

#include "emoji/unicode_text.hpp"
#include "foundation/locale.hpp"

namespace quimbel {

namespace {

// Spells a case as its identifier. A value outside the listed cases falls through to "unknown".
const char* caseName(AppError::Case value) {
    switch (value) {
        case AppError::Case::avFoundation: return "avFoundation";
        case AppError::Case::configuration: return "configuration";
        case AppError::Case::speechPermission: return "speechPermission";
        case AppError::Case::micPermission: return "micPermission";
        case AppError::Case::cameraPermission: return "cameraPermission";
        case AppError::Case::recognition: return "recognition";
    }
    return "unknown";
}

}  // namespace

// The domain is fixed and the code is the case's underlying integer, so two errors of one case
// share a code even when their messages differ.
AppError::AppError(Case value, std::string message, std::string description)
    : foundation::Error("Quimbel.AppError", static_cast<int>(value), std::move(description)),
      value_(value),
      message_(std::move(message)) {}

// The message doubles as the description, so the text the caller passes is the text the user sees.
AppError AppError::avFoundation(std::string message) {
    std::string description = message;
    return AppError(Case::avFoundation, std::move(message), std::move(description));
}

// Every named constructor except avFoundation leaves the message empty, so only the localized
// description tells them apart from others of their case.
AppError AppError::configuration() {
    return AppError(Case::configuration, {},
                    foundation::localized("Sorry, the translator could not be set up. Please try again."));
}

AppError AppError::speechPermission() {
    return AppError(Case::speechPermission, {},
                    foundation::localized("Allow access to Speech Recognition in Settings to continue using the app"));
}

AppError AppError::micPermission() {
    return AppError(Case::micPermission, {},
                    foundation::localized("Allow access to Microphone in Settings to continue using the app"));
}

AppError AppError::cameraPermission() {
    return AppError(Case::cameraPermission, {},
                    foundation::localized("Allow access to Camera in Settings to continue using the app"));
}

AppError AppError::recognition() {
    return AppError(Case::recognition, {}, foundation::localized("Sorry, didn't get it. Can you say that again?"));
}

bool AppError::isPermission() const noexcept {
    return value_ == Case::speechPermission || value_ == Case::micPermission || value_ == Case::cameraPermission;
}

// A plain case gives its name alone, as "recognition". An avFoundation error adds its message,
// passed through canonicalText, in quotes and parentheses after the name.
std::string AppError::id() const {
    if (value_ != Case::avFoundation) return caseName(value_);
    return std::string(caseName(value_)) + "(\"" + canonicalText(message_) + "\")";
}

// Cases must match first. For avFoundation the messages must also be the same text by sameText.
bool operator==(const AppError& a, const AppError& b) {
    if (a.value_ != b.value_) return false;
    return a.value_ != AppError::Case::avFoundation || sameText(a.message_, b.message_);
}

}  // namespace quimbel
