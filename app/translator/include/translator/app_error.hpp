#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "foundation/error.hpp"

namespace quimbel {

// The translator's failures, as the workflow models keep them in their error state and the
// screens show them. Each is made with its description for people already localised.
class AppError : public foundation::Error {
public:
    enum class Case { avFoundation, configuration, speechPermission, micPermission, cameraPermission, recognition };

    // A failure described by `message`, shown to the user as it is (the caller localises it).
    static AppError avFoundation(std::string message);
    // A resource or a device set-up the translator needs is missing.
    static AppError configuration();
    static AppError speechPermission();
    static AppError micPermission();
    static AppError cameraPermission();
    // Nothing usable was recognised.
    static AppError recognition();

    Case value() const noexcept { return value_; }
    // The message of an avFoundation error; empty for the other cases.
    const std::string& message() const noexcept { return message_; }
    bool isPermission() const noexcept;

    // The printed form: the case's name ("recognition"), and for avFoundation the name with the
    // message in quotes and parentheses (avFoundation("Could not find camera")). The message is
    // written in its canonical composed form, so equal errors have equal identities.
    std::string id() const;

    // The same case; two avFoundation errors only when their messages are the same text
    // (canonically equivalent: "é" as one character equals "e" and a combining acute).
    friend bool operator==(const AppError& a, const AppError& b);

private:
    AppError(Case value, std::string message, std::string description);

    Case value_;
    std::string message_;
};

}  // namespace quimbel

template <>
struct std::hash<quimbel::AppError> {
    // Consistent with ==: hashes the identity.
    std::size_t operator()(const quimbel::AppError& error) const { return std::hash<std::string>()(error.id()); }
};
