/*
 * Keeps one process-wide clock behind a mutex and provides two clocks that run a call at a time
 * point on an executor. SystemClock arms an asio steady_timer for each call. VirtualClock keeps a
 * list of entries and runs them only when advance() moves its time forward, draining the main
 * actor after each so that posted work can schedule more calls. Each ScheduledCall cancels through
 * an atomic flag that is checked right before the call runs.
 */
#include "concurrency/clock.hpp"

#include <algorithm>
#include <atomic>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "concurrency/main_actor.hpp"

namespace concurrency {

namespace {

// The mutex guards replacing the clock pointer; the storage starts with a SystemClock.
struct SharedClock {
    std::mutex mutex;
    std::shared_ptr<Clock> clock;
};

SharedClock& sharedClock() {
    // Never destroyed: timers on other threads may read the clock while the process exits.
    static SharedClock* const storage = new SharedClock{{}, std::make_shared<SystemClock>()};
    return *storage;
}

}  // namespace

// The lock is held only while reading the pointer; the reference returned is to the clock
// installed at that moment.
Clock& Clock::shared() {
    auto& storage = sharedClock();
    std::lock_guard lock(storage.mutex);
    return *storage.clock;
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    auto& storage = sharedClock();
    std::lock_guard lock(storage.mutex);
    // A null clock puts a fresh SystemClock back, so the storage never holds an empty pointer.
    storage.clock = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// ---- SystemClock

TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

namespace {

// One pending call: its timer, and a flag that cancellation may set from any thread.
struct TimedCall {
    TimedCall(asio::any_io_executor executor, TimePoint at) : timer(std::move(executor), at) {}
    asio::steady_timer timer;
    std::atomic<bool> cancelled{false};
};

}  // namespace

// The completion handler holds the only lasting strong reference and the returned call only a weak
// one, so once the wait completes the TimedCall is freed and a later cancel does nothing. A
// cancelled timer completes with an error, which also skips the call.
ScheduledCall SystemClock::schedule(TimePoint at, asio::any_io_executor executor, std::function<void()> call) {
    auto timed = std::make_shared<TimedCall>(executor, at);
    // The wait owns the timer until it completes.
    timed->timer.async_wait([timed, call = std::move(call)](const std::error_code& error) {
        if (!error && !timed->cancelled) call();
    });
    std::weak_ptr<TimedCall> weak = timed;
    return ScheduledCall([weak, executor] {
        auto timed = weak.lock();
        if (!timed) return;
        timed->cancelled = true;
        // A timer is touched only on its executor; the flag already stops a call in flight.
        asio::post(executor, [timed] { timed->timer.cancel(); });
    });
}

// ---- VirtualClock

struct VirtualClock::Entry {
    // The sequence breaks ties: of two calls due at the same time, the one scheduled first runs
    // first.
    Entry(TimePoint at, std::uint64_t sequence, asio::any_io_executor executor, std::function<void()> call)
        : at(at), sequence(sequence), executor(std::move(executor)), call(std::move(call)) {}
    TimePoint at;
    std::uint64_t sequence;
    asio::any_io_executor executor;
    std::function<void()> call;
    std::atomic<bool> cancelled{false};
};

VirtualClock::VirtualClock() : now_(std::chrono::steady_clock::now()) {}

TimePoint VirtualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

// Cancelled entries are purged on every schedule, so repeated schedule-and-cancel does not grow
// the list.
ScheduledCall VirtualClock::schedule(TimePoint at, asio::any_io_executor executor, std::function<void()> call) {
    std::weak_ptr<Entry> weak;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(entries_, [](const auto& entry) { return entry->cancelled.load(); });
        auto entry = std::make_shared<Entry>(at, nextSequence_++, std::move(executor), std::move(call));
        weak = entry;
        entries_.push_back(std::move(entry));
    }
    return ScheduledCall([weak] {
        if (auto entry = weak.lock()) entry->cancelled = true;
    });
}

// Example: now 0, entries due at 5 and 12, advance(10): the call at 5 runs with now 5, the main
// actor drains, nothing else is due by 10, now becomes 10, and the entry at 12 waits. A negative
// delta counts as zero.
void VirtualClock::advance(Duration delta) {
    auto& mainActor = MainActor::shared();
    // Work already posted gets to schedule its calls at the present time first.
    mainActor.runUntilIdle();

    TimePoint target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max(delta, Duration::zero());
    }
    for (;;) {
        std::shared_ptr<Entry> due;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const auto& entry) { return entry->cancelled.load(); });
            auto earliest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
                return a->at != b->at ? a->at < b->at : a->sequence < b->sequence;
            });
            if (earliest == entries_.end() || (*earliest)->at > target) {
                now_ = target;
                break;
            }
            due = *earliest;
            entries_.erase(earliest);
            // An entry scheduled in the past runs without moving the time backwards.
            now_ = std::max(now_, due->at);
        }
        // Posted outside the lock so the call may schedule again without deadlocking; the flag is
        // checked again because cancel can arrive in between.
        asio::post(due->executor, [due] {
            if (!due->cancelled) due->call();
        });
        // Only the main actor's queue is drained here; a call posted to another executor runs on
        // that executor's own threads.
        mainActor.runUntilIdle();
    }
}

std::size_t VirtualClock::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& entry) { return !entry->cancelled.load(); }));
}

}  // namespace concurrency
