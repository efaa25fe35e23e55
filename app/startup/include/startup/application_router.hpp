#pragma once

#include <cstdint>
#include <memory>

#include "concurrency/cancellable.hpp"
#include "concurrency/observable.hpp"

namespace quimbel {

// The app's top-level screens, in this order.
enum class ApplicationState { splash, onboarding, main };

// Decides which top-level screen shows: the splash while start-up runs, the introduction on a
// first launch, the main screen afterwards. An observable model used on the main actor; made
// with std::make_shared (its subscription holds it weakly). Persisted in the standard user
// defaults: "app_launch_count" and "onboarding_presented".
class ApplicationRouter final : public concurrency::ObservableObject,
                                public std::enable_shared_from_this<ApplicationRouter> {
public:
    ApplicationRouter();

    // Starts at splash; changes inside the default animation.
    const concurrency::Published<ApplicationState>& state() const { return state_; }

    // Called when the splash appears: counts the launch, then waits for "appIsReady" (on the
    // main actor) and runs the ready steps: the event "AppLaunched" with the launch count, the
    // volume raised to the maximum, and, animated, the main screen when the introduction has
    // been completed, else the introduction. Readiness announced before this call still counts.
    void start();
    // Records that the introduction is completed and moves, animated, to the main screen.
    void completeOnboarding();

    std::int64_t launchCount() const;
    bool onboardingPresented() const;

private:
    void ready();

    concurrency::Published<ApplicationState> state_{*this, ApplicationState::splash};
    concurrency::CancellableSet cancellables_;
};

}  // namespace quimbel
