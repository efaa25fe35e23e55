/*
 * Checks that a tracking-authorisation request ends with the status the shared permission store
 * leaves, for each mix of policy and prompt behaviour. Each case writes a fresh store under a
 * folder keyed by the process id and may install a prompt handler. It then requests, and waits on
 * a promise that the completion fulfils while the test thread runs the main actor's queue.
 */
#include "sys/tracking_authorization.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "concurrency/main_actor.hpp"

namespace sys {
namespace {

using namespace std::chrono_literals;
using concurrency::MainActor;

// How the prompt behaves in a case: none installed, answered, or closed unanswered.
enum class Prompt { none, allow, refuse, close };

TEST(TrackingAuthorization, AnswersWithTheStatusTheRequestLeaves) {
    MainActor::shared();  // this thread is the main thread
    struct Case {
        const char* name;
        PermissionPolicy policy;
        Prompt prompt;
        PermissionStatus expected;
    };
    const Case cases[] = {
        {"granted by the policy", PermissionPolicy::grant, Prompt::none, PermissionStatus::authorized},
        {"denied by the policy", PermissionPolicy::deny, Prompt::none, PermissionStatus::denied},
        {"allowed at the prompt", PermissionPolicy::ask, Prompt::allow, PermissionStatus::authorized},
        {"refused at the prompt", PermissionPolicy::ask, Prompt::refuse, PermissionStatus::denied},
        // The user was never asked: the status stays open, though access is refused.
        {"no prompt to show", PermissionPolicy::ask, Prompt::none, PermissionStatus::notDetermined},
        {"prompt closed unanswered", PermissionPolicy::ask, Prompt::close, PermissionStatus::notDetermined},
    };
    // The process id keeps concurrent runs of this suite from sharing one store file.
    const auto folder = std::filesystem::temp_directory_path() / ("quimbel-tracking-" + std::to_string(::getpid()));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Removing the folder first means no answer stored by an earlier case carries into this
        // one, so every case starts notDetermined, as checked below.
        std::filesystem::remove_all(folder);
        PermissionStore::setShared(PermissionStore(folder / "permissions.plist", PermissionPolicies(test.policy)));
        if (test.prompt != Prompt::none) {
            const Prompt prompt = test.prompt;
            PermissionStore::shared().setPromptHandler([prompt](PermissionKind kind, PermissionStore::PromptAnswer answer) {
                EXPECT_EQ(kind, PermissionKind::tracking);
                // In the close case the answer is never called, which is how a prompt dismissed
                // without a choice is modelled.
                if (prompt != Prompt::close) answer(prompt == Prompt::allow);
            });
        }
        EXPECT_EQ(TrackingAuthorization::status(), PermissionStatus::notDetermined);

        std::promise<std::pair<PermissionStatus, std::thread::id>> answered;
        TrackingAuthorization::request([&answered](PermissionStatus status) {
            answered.set_value({status, std::this_thread::get_id()});
        });
        auto answer = answered.get_future();
        // Waiting by running the main actor, not by blocking on the future, lets any work the
        // request hands to the main actor still run; five seconds bounds a request that never
        // answers.
        ASSERT_TRUE(MainActor::shared().runUntil([&answer] { return answer.wait_for(0s) == std::future_status::ready; }, 5s));
        const auto [status, thread] = answer.get();
        EXPECT_EQ(status, test.expected);
        EXPECT_NE(thread, std::this_thread::get_id()) << "the completion runs on the shared pool";
        EXPECT_EQ(TrackingAuthorization::status(), test.expected);
        // Clearing the handler keeps it from answering in a later case that expects no prompt at
        // all.
        PermissionStore::shared().setPromptHandler(nullptr);
    }
    // Leaves a deny store in place of the last case's policy for the tests that run after this
    // one.
    PermissionStore::setShared(PermissionStore(folder / "permissions.plist", PermissionPolicies(PermissionPolicy::deny)));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace sys
