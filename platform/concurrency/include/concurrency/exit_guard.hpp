#pragma once

#include <cstddef>

#include "concurrency/clock.hpp"

namespace concurrency {

// Work that has to be done before the process exits, such as a recording to finish or a
// half-written file to remove, holds an ExitGuard until it is done. When its window closes the
// program runs the main actor until no guard is held any more, so that a clean quit leaves
// nothing behind. Guards are counted process-wide, from any thread.
class ExitGuard {
public:
    ExitGuard();
    ~ExitGuard();
    ExitGuard(ExitGuard&& other) noexcept;
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;
    ExitGuard& operator=(ExitGuard&&) = delete;

    // How many guards are held now.
    static std::size_t held();
    // Runs the main actor until no guard is held; false when `timeout` of real time passes
    // first. On the main thread only.
    static bool waitUntilReleased(Duration timeout);

private:
    bool holds_ = true;
};

}  // namespace concurrency
