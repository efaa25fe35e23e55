/*
 * Decides whether the process may use the camera, microphone, speech recognition, notifications or
 * tracking. QUIMBEL_PERMISSIONS chooses per kind whether access is granted, denied or asked for,
 * either with one answer for every kind or with a comma-separated kind=answer list.
 * PermissionStore is a handle on a shared State that keeps the answers given so far, stores the
 * answers from prompts in a property-list file, and queues callers while a prompt is open. A
 * request is answered from memory or from a fixed policy at once; otherwise the first caller posts
 * a prompt to the main actor and later callers wait for its answer. Every completion is posted to
 * the shared pool through deliver.
 */
#include "sys/permissions.hpp"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include <asio/post.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/continuation.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/dictionary_file.hpp"
#include "foundation/error.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "foundation/property_list.hpp"

namespace sys {

namespace {

// Each kind has a spelling for the environment variable, the answers file and log lines, which
// differ only for speech recognition.
struct KindNames {
    PermissionKind kind;
    std::string_view variable;  // in QUIMBEL_PERMISSIONS
    std::string_view key;       // in the answers file
    std::string_view text;      // in log lines
};

// namesOf indexes this table by the enum's numeric value, so its entries must stay in the enum's
// order.
constexpr std::array<KindNames, 5> kKinds{{
    {PermissionKind::camera, "camera", "camera", "camera"},
    {PermissionKind::microphone, "microphone", "microphone", "microphone"},
    {PermissionKind::speechRecognition, "speech", "speech_recognition", "speech recognition"},
    {PermissionKind::notifications, "notifications", "notifications", "notifications"},
    {PermissionKind::tracking, "tracking", "tracking", "tracking"},
}};

const KindNames& namesOf(PermissionKind kind) {
    return kKinds[static_cast<std::size_t>(kind)];
}

// Matches only the variable spelling, so the environment uses "speech" and not
// "speech_recognition".
std::optional<PermissionKind> kindForVariable(std::string_view name) {
    for (const auto& names : kKinds) {
        if (names.variable == name) return names.kind;
    }
    return std::nullopt;
}

std::optional<PermissionPolicy> policyNamed(std::string_view name) {
    if (name == "ask") return PermissionPolicy::ask;
    if (name == "grant") return PermissionPolicy::grant;
    if (name == "deny") return PermissionPolicy::deny;
    return std::nullopt;
}

// Only spaces and tabs are removed; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// The per-kind form "camera=grant,speech=deny"; the problem when it is malformed.
std::optional<std::string> readPerKind(std::string_view text, PermissionPolicies& policies) {
    std::array<bool, kKinds.size()> named{};
    while (true) {
        auto comma = text.find(',');
        std::string_view item = trimmed(text.substr(0, comma));
        auto equals = item.find('=');
        if (equals == std::string_view::npos) return quoted(item) + " is not kind=answer";
        std::string_view kindName = trimmed(item.substr(0, equals));
        std::string_view policyName = trimmed(item.substr(equals + 1));
        auto kind = kindForVariable(kindName);
        if (!kind) return "unknown permission " + quoted(kindName);
        auto policy = policyNamed(policyName);
        if (!policy) return "unknown answer " + quoted(policyName) + " for " + std::string(kindName);
        auto index = static_cast<std::size_t>(*kind);
        if (named[index]) return std::string(kindName) + " is named twice";
        named[index] = true;
        policies.setPolicy(*kind, *policy);
        if (comma == std::string_view::npos) return std::nullopt;
        text = text.substr(comma + 1);
    }
}

const foundation::Logger& permissionsLog() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Permissions");
    return logger;
}

const char* answerText(bool granted) {
    return granted ? "granted" : "denied";
}

}  // namespace

PermissionPolicies::PermissionPolicies(PermissionPolicy forEveryKind) {
    policies_.fill(forEveryKind);
}

PermissionPolicy PermissionPolicies::policy(PermissionKind kind) const {
    return policies_[static_cast<std::size_t>(kind)];
}

void PermissionPolicies::setPolicy(PermissionKind kind, PermissionPolicy policy) {
    policies_[static_cast<std::size_t>(kind)] = policy;
}

// An absent or blank variable gives the default reading. A single answer such as "deny" applies to
// every kind; anything else is read as a per-kind list, and a malformed list falls back to default
// policies with the problem attached.
PermissionPolicyReading readPermissionPolicies(std::optional<std::string_view> text) {
    std::string_view value = trimmed(text.value_or(""));
    if (value.empty()) return {};
    if (auto everyKind = policyNamed(value)) return {PermissionPolicies(*everyKind), std::nullopt};

    PermissionPolicies policies;
    if (auto problem = readPerKind(value, policies)) return {PermissionPolicies(), std::move(problem)};
    return {policies, std::nullopt};
}

// Callers reach it through a shared pointer, so work posted to the main actor and the answers
// handed to prompts can hold it with shared_from_this and weak_from_this.
struct PermissionStore::State : std::enable_shared_from_this<State> {
    State(std::filesystem::path file, PermissionPolicies policies, std::optional<std::string> unusableFolder)
        : file(std::move(file)), policies(policies), unusableFolder(std::move(unusableFolder)) {
        // With an unusable folder the path is empty, so nothing is read.
        if (!this->unusableFolder) load();
    }

    const std::filesystem::path file;
    const PermissionPolicies policies;
    // Why no answer can be kept (the data folder's problem): every request is then refused.
    const std::optional<std::string> unusableFolder;

    mutable std::mutex mutex;
    std::map<PermissionKind, bool> answers;           // granted or denied, for this process
    std::map<PermissionKind, bool> savedAnswers;      // the part of `answers` kept in the file
    std::map<PermissionKind, std::vector<Completion>> waiting;  // kinds whose prompt is open
    std::shared_ptr<PromptHandler> promptHandler;

    // A damaged or unreadable file is moved aside, so that the next answer starts a new one.
    void load() {
        const auto dictionary =
            foundation::readDictionaryFile(file, permissionsLog(), {"permission answers", "every permission is asked again"});
        for (const auto& names : kKinds) {
            auto entry = dictionary.find(std::string(names.key));
            if (entry == dictionary.end() || !entry->second.boolean()) continue;
            answers[names.kind] = *entry->second.boolean();
            savedAnswers[names.kind] = *entry->second.boolean();
        }
    }

    // Called with the mutex held, so that saves happen in the order of the answers.
    void save() {
        foundation::PropertyListDictionary dictionary;
        for (const auto& [kind, granted] : savedAnswers) dictionary.emplace(std::string(namesOf(kind).key), granted);
        try {
            std::filesystem::create_directories(file.parent_path());
            foundation::writePropertyList(file, foundation::PropertyListValue(std::move(dictionary)));
        } catch (const std::exception& error) {
            permissionsLog().error("Could not save permission answers to %s: %@", file.string(), error);
        }
    }

    // Posting keeps completions from running on the caller's stack or under the mutex, where a
    // completion that made another request would deadlock.
    static void deliver(Completion completion, bool granted) {
        if (!completion) return;
        asio::post(concurrency::sharedPool(), [completion = std::move(completion), granted] { completion(granted); });
    }

    void request(PermissionKind kind, Completion completion) {
        // unusableFolder is const after construction, so it is read without the lock.
        if (unusableFolder) {
            permissionsLog().error("Access to %s denied: %s", namesOf(kind).text, *unusableFolder);
            deliver(std::move(completion), false);
            return;
        }
        std::unique_lock lock(mutex);
        if (auto answer = answers.find(kind); answer != answers.end()) {
            bool granted = answer->second;
            lock.unlock();
            deliver(std::move(completion), granted);
            return;
        }
        switch (policies.policy(kind)) {
        case PermissionPolicy::grant:
        // The policy's answer is kept in `answers` only, never in savedAnswers, so it is not
        // written to the file.
        case PermissionPolicy::deny: {
            bool granted = policies.policy(kind) == PermissionPolicy::grant;
            answers[kind] = granted;
            lock.unlock();
            permissionsLog().debug("Access to %s %s by QUIMBEL_PERMISSIONS", namesOf(kind).text, answerText(granted));
            deliver(std::move(completion), granted);
            return;
        }
        case PermissionPolicy::ask: {
            auto& waiters = waiting[kind];
            // Only the first waiter opens a prompt; later requests for the same kind join its list
            // and get the same answer.
            bool promptOpen = !waiters.empty();
            waiters.push_back(std::move(completion));
            lock.unlock();
            if (!promptOpen) {
                auto self = shared_from_this();
                // `self` keeps the state alive until the posted prompt has run.
                concurrency::MainActor::shared().post([self, kind] { self->showPrompt(kind); });
            }
            return;
        }
        }
    }

    // On the main actor.
    void showPrompt(PermissionKind kind) {
        std::shared_ptr<PromptHandler> handler;
        {
            std::lock_guard lock(mutex);
            handler = promptHandler;
        }
        if (!handler) {
            permissionsLog().error("No permission prompt can be shown; access to %s denied", namesOf(kind).text);
            finishPrompt(kind, false, false);
            return;
        }
        (*handler)(kind, makeAnswer(kind));
    }

    // The answer handed to the prompt. It holds the store weakly: a store replaced meanwhile
    // takes no answer.
    PromptAnswer makeAnswer(PermissionKind kind) {
        struct Prompt {
            std::weak_ptr<State> store;
            PermissionKind kind;
            std::atomic<bool> answered{false};

            ~Prompt() {
                if (answered) return;
                if (auto state = store.lock()) {
                    permissionsLog().error("The %s prompt closed without an answer; access denied", namesOf(kind).text);
                    state->finishPrompt(kind, false, false);
                }
            }
        };
        auto prompt = std::make_shared<Prompt>();
        prompt->store = weak_from_this();
        prompt->kind = kind;
        return [prompt](bool granted) {
            if (prompt->answered.exchange(true)) return;
            if (auto state = prompt->store.lock()) {
                permissionsLog().debug("Access to %s %s at the prompt", namesOf(prompt->kind).text, answerText(granted));
                state->finishPrompt(prompt->kind, granted, true);
            }
        };
    }

    // `record` is true only for an answer given at a prompt. Erasing the waiting entry lets the
    // next request open a new prompt, and completions are delivered after the lock is released.
    void finishPrompt(PermissionKind kind, bool granted, bool record) {
        std::vector<Completion> waiters;
        {
            std::lock_guard lock(mutex);
            if (record) {
                answers[kind] = granted;
                savedAnswers[kind] = granted;
                save();
            }
            waiters = std::move(waiting[kind]);
            waiting.erase(kind);
        }
        for (auto& completion : waiters) deliver(std::move(completion), granted);
    }
};

// With no folder problem, the constructor loads the existing answers at once.
PermissionStore::PermissionStore(std::filesystem::path file, PermissionPolicies policies)
    : state_(std::make_shared<State>(std::move(file), policies, std::nullopt)) {}

PermissionStore::PermissionStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

PermissionStore::~PermissionStore() = default;
PermissionStore::PermissionStore(PermissionStore&&) noexcept = default;
PermissionStore& PermissionStore::operator=(PermissionStore&&) noexcept = default;

// A malformed variable is logged and its fallback policies are used; a missing data folder still
// gives a store, but one that refuses every request.
PermissionStore PermissionStore::fromEnvironment() {
    auto variable = foundation::ProcessInfo::environment("QUIMBEL_PERMISSIONS");
    PermissionPolicyReading reading = readPermissionPolicies(variable);
    if (reading.problem) {
        permissionsLog().error("QUIMBEL_PERMISSIONS=%s is not understood (%s); every permission is asked for", *variable,
                    *reading.problem);
    }
    std::filesystem::path folder;
    try {
        folder = foundation::FileManager::defaultManager().applicationDataDirectory();
    } catch (const foundation::Error& error) {
        // Reported to each caller that asks, rather than thrown from here: shared() makes its
        // store in a function-local static, and callers on other threads could not catch it.
        return PermissionStore(std::make_shared<State>(std::filesystem::path(), reading.policies,
                                                       error.localizedDescription()));
    }
    return PermissionStore(folder / "permissions.plist", reading.policies);
}

PermissionStore& PermissionStore::shared() {
    // Never destroyed: other threads may still use it while the process exits.
    static PermissionStore& store = *new PermissionStore(fromEnvironment());
    return store;
}

// The old state lives on while a prompt or a pending request holds it. Prompt answers reach it
// only through a weak pointer, so once it is gone they are dropped.
void PermissionStore::setShared(PermissionStore store) {
    shared() = std::move(store);
}

// Only answers given so far count: a kind with a grant or deny policy reads as notDetermined until
// it is first requested.
PermissionStatus PermissionStore::status(PermissionKind kind) const {
    std::lock_guard lock(state_->mutex);
    auto answer = state_->answers.find(kind);
    if (answer == state_->answers.end()) return PermissionStatus::notDetermined;
    return answer->second ? PermissionStatus::authorized : PermissionStatus::denied;
}

void PermissionStore::requestAccess(PermissionKind kind, Completion completion) {
    state_->request(kind, std::move(completion));
}

asio::awaitable<bool> PermissionStore::requestAccess(PermissionKind kind) {
    // The copy keeps the state alive while the coroutine waits, even if this store is reassigned
    // meanwhile. The continuation resumes from the shared pool, where deliver runs the completion.
    std::shared_ptr<State> state = state_;
    auto body = [state, kind](concurrency::CheckedContinuation<bool> continuation) {
        state->request(kind, [continuation](bool granted) { continuation.resume(granted); });
    };
    auto wait = concurrency::withCheckedContinuation<bool>(std::move(body));
    co_return co_await std::move(wait);
}

void PermissionStore::setPromptHandler(PromptHandler handler) {
    // An empty handler is stored as null, so later prompts deny at once.
    auto installed = handler ? std::make_shared<PromptHandler>(std::move(handler)) : nullptr;
    {
        std::lock_guard lock(state_->mutex);
        std::swap(state_->promptHandler, installed);
    }
    // The replaced handler goes here, outside the lock: an unanswered prompt it still holds
    // denies its waiting requests as it goes.
}

const std::filesystem::path& PermissionStore::file() const {
    // Empty when the data folder could not be found.
    return state_->file;
}

}  // namespace sys
