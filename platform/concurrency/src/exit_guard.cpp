/*
 * Counts live ExitGuard objects in one process-wide atomic; waitUntilReleased runs the main actor
 * until that count reaches zero or the timeout passes.
 */
#include "concurrency/exit_guard.hpp"

#include <atomic>
#include <utility>

#include "concurrency/main_actor.hpp"

namespace concurrency {

namespace {

std::atomic<std::size_t>& heldGuards() {
    static std::atomic<std::size_t> count{0};
    return count;
}

}  // namespace

ExitGuard::ExitGuard() { ++heldGuards(); }

ExitGuard::~ExitGuard() {
    if (holds_) --heldGuards();
}

// Moving hands over the hold: the source's holds_ becomes false, so only the target's destructor
// decrements.
ExitGuard::ExitGuard(ExitGuard&& other) noexcept : holds_(std::exchange(other.holds_, false)) {}

std::size_t ExitGuard::held() { return heldGuards(); }

bool ExitGuard::waitUntilReleased(Duration timeout) {
    return MainActor::shared().runUntil([] { return held() == 0; }, timeout);
}

}  // namespace concurrency
