#pragma once

// Helpers shared by the onboarding module's tests: a private data folder with its own user
// defaults, permission store (with a prompt the test answers) and notification centre;
// documents made in code; and a recorder of a run's events.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "concurrency/cancellable.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/bundle.hpp"
#include "foundation/user_defaults.hpp"
#include "sys/permissions.hpp"
#include "sys/user_notifications.hpp"
#include "test_support.hpp"
#include "zazizi/document.hpp"
#include "zazizi/event.hpp"

namespace zazizi::testing {

using onboarding::Action;
using onboarding::Container;
using onboarding::Screen;

// A data folder of the test's own: user defaults, the permission store (answers asked for are
// kept until the test answers them; kinds may be answered by policy instead) and the
// notification centre. The shipped resources stay the main bundle.
class OnboardingHome {
public:
    explicit OnboardingHome(sys::PermissionPolicies policies = sys::PermissionPolicies(sys::PermissionPolicy::ask),
                            std::map<sys::PermissionKind, bool> earlierAnswers = {}) {
        concurrency::MainActor::shared();  // this thread is the main thread
        foundation::UserDefaults::resetStandard(folder_ / "preferences.plist");
        if (!earlierAnswers.empty()) writeAnswers(earlierAnswers);
        sys::PermissionStore store(folder_ / "permissions.plist", policies);
        store.setPromptHandler([this](sys::PermissionKind kind, sys::PermissionStore::PromptAnswer answer) {
            prompts.emplace_back(kind, std::move(answer));
        });
        sys::PermissionStore::setShared(std::move(store));
        sys::UserNotificationCenter::Options options;
        options.storeFile = folder_ / "notifications.plist";
        options.desktopDelivery = false;
        options.userTimers = false;
        sys::UserNotificationCenter::setCurrent(std::make_shared<sys::UserNotificationCenter>(options));
    }
    ~OnboardingHome() {
        concurrency::MainActor::shared().runUntilIdle();
        sys::PermissionStore::setShared(
            sys::PermissionStore(folder_ / "permissions.plist", sys::PermissionPolicies(sys::PermissionPolicy::deny)));
    }
    OnboardingHome(const OnboardingHome&) = delete;
    OnboardingHome& operator=(const OnboardingHome&) = delete;

    const std::filesystem::path& folder() const { return folder_.path(); }

    // Answers the oldest open prompt.
    void answerPrompt(bool granted) {
        ASSERT_FALSE(prompts.empty()) << "no prompt is open";
        auto answer = std::move(prompts.front().second);
        prompts.erase(prompts.begin());
        answer(granted);
    }

    std::vector<std::pair<sys::PermissionKind, sys::PermissionStore::PromptAnswer>> prompts;

private:
    // Answers given in an earlier run, as the store keeps them.
    void writeAnswers(const std::map<sys::PermissionKind, bool>& answers) {
        const std::map<sys::PermissionKind, const char*> keys{{sys::PermissionKind::tracking, "tracking"},
                                                              {sys::PermissionKind::notifications, "notifications"}};
        std::string plist =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [kind, granted] : answers) {
            plist += std::string("<key>") + keys.at(kind) + "</key>" + (granted ? "<true/>" : "<false/>") + "\n";
        }
        plist += "</dict>\n</plist>\n";
        foundation::testing::writeFile(folder_ / "permissions.plist", plist);
    }

    foundation::testing::TemporaryDirectory folder_;
};

// Pictures of the screens for a person to look at, under the build folder.
inline std::filesystem::path screensOutput() {
    const std::filesystem::path folder = QUIMBEL_SCREENS_OUTPUT;
    std::filesystem::create_directories(folder);
    return folder;
}

// A static screen; a document of such screens.
inline Screen screen(std::string id, std::optional<Action> action = std::nullopt,
                     std::optional<std::string> section = std::nullopt, bool disabled = false) {
    Screen made;
    made.id = std::move(id);
    made.section = std::move(section);
    made.disabled = disabled;
    made.content.value = onboarding::Static{"plain", made.id + " header", made.id + " subheader"};
    made.action = action;
    return made;
}

inline Container document(std::vector<Screen> screens, std::vector<onboarding::Section> sections = {}) {
    return Container{std::move(sections), std::move(screens)};
}

// Every event a publisher of events sends, as text ("screenAppeared(a)", …).
class EventLog {
public:
    template <typename Publisher>
    void listen(const Publisher& events) {
        subscription_ = events.sink([this](const onboarding::Event& event) { texts.push_back(onboarding::describe(event)); });
    }
    // The texts since the last call.
    std::vector<std::string> take() {
        auto taken = std::move(texts);
        texts.clear();
        return taken;
    }
    // Runs the main actor until `count` texts are there (events that come from another thread
    // included), then until nothing is left to do.
    void waitFor(std::size_t count) {
        concurrency::MainActor::shared().runUntil([this, count] { return texts.size() >= count; }, std::chrono::seconds(10));
        concurrency::MainActor::shared().runUntilIdle();
    }

    std::vector<std::string> texts;

private:
    concurrency::Cancellable subscription_;
};

}  // namespace zazizi::testing
