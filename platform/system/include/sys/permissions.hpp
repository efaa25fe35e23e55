#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

namespace sys {

enum class PermissionKind { camera, microphone, speechRecognition, notifications, tracking };

// notDetermined until the kind has been answered; then denied or authorized.
enum class PermissionStatus { notDetermined, denied, authorized };

// How a request for a kind that has no answer yet is answered: by the app's prompt (ask), or
// at once (grant, deny).
enum class PermissionPolicy { ask, grant, deny };

// One policy per kind, as QUIMBEL_PERMISSIONS sets them.
class PermissionPolicies {
public:
    // Every kind asks.
    PermissionPolicies() : PermissionPolicies(PermissionPolicy::ask) {}
    explicit PermissionPolicies(PermissionPolicy forEveryKind);

    PermissionPolicy policy(PermissionKind kind) const;
    void setPolicy(PermissionKind kind, PermissionPolicy policy);

    bool operator==(const PermissionPolicies&) const = default;

private:
    std::array<PermissionPolicy, 5> policies_;
};

// A QUIMBEL_PERMISSIONS value read: the policies, and, when the value was malformed, what was
// wrong with it (the policies then ask for every kind).
struct PermissionPolicyReading {
    PermissionPolicies policies;
    std::optional<std::string> problem;
};

// Reads "ask", "grant" or "deny" for every kind, or a comma-separated list of kind=policy with
// the kinds camera, microphone, speech, notifications and tracking (spaces around the items
// are allowed; kinds not named ask). Unset or blank: ask for every kind.
PermissionPolicyReading readPermissionPolicies(std::optional<std::string_view> text);

// The answers the user gave for each kind, like the phone keeps them: one store per process.
//
// A request is answered, in this order:
// 1. by the kind's earlier answer, when there is one;
// 2. by the kind's policy, when it is grant or deny; that answer holds for the running
//    process and is not saved, so a later run with another policy is not bound by it;
// 3. by the prompt handler the app installed, called on the main actor; its answer is saved
//    in the store's file, and every request of that kind made while the prompt is open waits
//    for that one answer. While no handler is installed the request is denied with a log
//    line, and nothing is recorded (the user was never asked).
// Completions run on a thread of the shared pool, never inside requestAccess. Safe to use
// from any thread.
class PermissionStore {
public:
    using Completion = std::function<void(bool granted)>;
    // Called once with the user's answer, from any thread. Dropping it unanswered denies the
    // waiting requests without recording an answer.
    using PromptAnswer = std::function<void(bool granted)>;
    using PromptHandler = std::function<void(PermissionKind kind, PromptAnswer answer)>;

    // Answers are kept in `file` (a property list, written atomically), read here if present. A
    // damaged or unreadable file is reported and moved aside, as the preferences are.
    PermissionStore(std::filesystem::path file, PermissionPolicies policies);
    ~PermissionStore();
    PermissionStore(PermissionStore&&) noexcept;
    PermissionStore& operator=(PermissionStore&&) noexcept;

    // "permissions.plist" in the app's data folder, with the policies of QUIMBEL_PERMISSIONS;
    // a malformed value is logged here, once, and every kind asks. When the data folder cannot
    // be used, the store keeps no answers and refuses every request, each with an error line
    // that gives the folder's problem (status stays notDetermined; file() is empty).
    static PermissionStore fromEnvironment();
    // The process's store, made from the environment on first use. Never throws.
    static PermissionStore& shared();
    // Tests: replaces the process's store (while no request is in flight).
    static void setShared(PermissionStore store);

    PermissionStatus status(PermissionKind kind) const;

    void requestAccess(PermissionKind kind, Completion completion);
    // Resumes on the caller's executor with whether access is granted.
    asio::awaitable<bool> requestAccess(PermissionKind kind);

    // The app's system-style prompt; nullptr removes it.
    void setPromptHandler(PromptHandler handler);

    const std::filesystem::path& file() const;

private:
    struct State;
    explicit PermissionStore(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace sys
