/*
 * Schedules one tick at a time on the shared clock, on the main actor; each fire runs the block
 * and then schedules the next. State holds the start, the interval and a weak back-pointer to the
 * timer, and keeps the pending call under its mutex so invalidate can cancel it from any thread.
 * Ticks hold only weak references, so dropping the last handle destroys the timer, whose
 * destructor invalidates it.
 */
#include "concurrency/timer.hpp"

#include <algorithm>
#include <mutex>

#include "concurrency/main_actor.hpp"

namespace concurrency {

namespace {
// A shorter interval would let a timer starve the run loop (and a virtual clock never reach its target).
constexpr Duration minimumInterval = std::chrono::milliseconds(1);
}  // namespace

struct RepeatingTimer::State {
    State(Duration interval, std::function<void(RepeatingTimer&)> tick)
        : interval(interval), start(Clock::shared().now()), tick(std::move(tick)) {}

    const Duration interval;
    const TimePoint start;
    const std::function<void(RepeatingTimer&)> tick;
    // Weak so that the state, which the timer owns, does not keep the timer alive.
    std::weak_ptr<RepeatingTimer> timer;

    std::mutex mutex;
    bool valid = true;
    ScheduledCall pending;
};

namespace {

void scheduleTick(const std::shared_ptr<RepeatingTimer::State>& state, std::int64_t tickNumber);

void fire(const std::weak_ptr<RepeatingTimer::State>& weakState, std::int64_t tickNumber) {
    auto state = weakState.lock();
    if (!state) return;
    auto timer = state->timer.lock();  // keeps the timer alive while its block runs
    if (!timer || !timer->isValid()) return;
    state->tick(*timer);
    if (!timer->isValid()) return;
    // Ticks missed while the loop was busy are skipped, not caught up.
    const auto elapsed = Clock::shared().now() - state->start;
    // Example: interval 10 ms, tick 1 finishing at 35 ms after a busy loop: 35 / 10 + 1 = 4, so
    // the next tick is max(2, 4) = 4 at 40 ms, and ticks 2 and 3 are skipped.
    const std::int64_t due = elapsed / state->interval + 1;
    scheduleTick(state, std::max(tickNumber + 1, due));
}

void scheduleTick(const std::shared_ptr<RepeatingTimer::State>& state, std::int64_t tickNumber) {
    std::weak_ptr<RepeatingTimer::State> weak = state;
    // Due times are start + n × interval, not the last fire plus the interval, so late fires do
    // not make later ticks drift.
    auto call = Clock::shared().schedule(state->start + tickNumber * state->interval, MainActor::shared().executor(),
                                         [weak, tickNumber] { fire(weak, tickNumber); });
    std::lock_guard lock(state->mutex);
    // If the timer was invalidated while this call was being scheduled, the new call is cancelled
    // so it cannot revive the timer.
    if (state->valid) {
        state->pending = std::move(call);
    } else {
        call.cancel();
    }
}

}  // namespace

std::shared_ptr<RepeatingTimer> RepeatingTimer::scheduled(Duration interval, std::function<void(RepeatingTimer&)> tick) {
    interval = std::max(interval, minimumInterval);
    auto state = std::make_shared<State>(interval, std::move(tick));
    // The constructor is private, hence new rather than make_shared.
    std::shared_ptr<RepeatingTimer> timer(new RepeatingTimer(interval, state));
    state->timer = timer;
    scheduleTick(state, 1);
    return timer;
}

RepeatingTimer::RepeatingTimer(Duration interval, std::shared_ptr<State> state)
    : interval_(interval), state_(std::move(state)) {}

RepeatingTimer::~RepeatingTimer() { invalidate(); }

// The pending call is taken under the lock and cancelled after the lock is released.
void RepeatingTimer::invalidate() {
    ScheduledCall pending;
    {
        std::lock_guard lock(state_->mutex);
        state_->valid = false;
        pending = std::move(state_->pending);
    }
    pending.cancel();
}

bool RepeatingTimer::isValid() const {
    std::lock_guard lock(state_->mutex);
    return state_->valid;
}

}  // namespace concurrency
