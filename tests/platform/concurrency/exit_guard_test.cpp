#include "concurrency/exit_guard.hpp"

#include <chrono>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "concurrency/main_actor.hpp"

namespace concurrency {
namespace {

using namespace std::chrono_literals;

TEST(ExitGuard, TheEndWaitsForTheWorkThatHoldsAGuard) {
    ASSERT_EQ(ExitGuard::held(), 0u);
    {
        ExitGuard first;
        ExitGuard moved(std::move(first));
        ExitGuard movedAgain(std::move(first));  // a guard moved from holds nothing more
        EXPECT_EQ(ExitGuard::held(), 1u);
    }
    EXPECT_EQ(ExitGuard::held(), 0u);

    // Work on the main actor that holds a guard until it has run.
    auto guard = std::make_shared<ExitGuard>();
    MainActor::shared().post([guard] {});
    guard.reset();
    EXPECT_EQ(ExitGuard::held(), 1u);
    EXPECT_TRUE(ExitGuard::waitUntilReleased(10s));
    EXPECT_EQ(ExitGuard::held(), 0u);

    // Work that never ends: the wait gives up.
    ExitGuard stuck;
    EXPECT_FALSE(ExitGuard::waitUntilReleased(50ms));
}

}  // namespace
}  // namespace concurrency
