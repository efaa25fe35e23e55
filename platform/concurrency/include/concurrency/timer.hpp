#pragma once

#include <functional>
#include <memory>

#include "concurrency/clock.hpp"

namespace concurrency {

// A timer on the main run loop that fires every `interval` (at start + n × interval, on the
// shared clock) until invalidated. The block receives the timer. Invalidating it from inside
// the block stops further ticks; dropping every handle invalidates it too. Ticks missed while
// the loop was busy are skipped; an interval below 1 ms counts as 1 ms.
class RepeatingTimer {
public:
    static std::shared_ptr<RepeatingTimer> scheduled(Duration interval,
                                                     std::function<void(RepeatingTimer&)> tick);
    ~RepeatingTimer();

    void invalidate();
    bool isValid() const;
    Duration interval() const { return interval_; }

    struct State;

private:
    RepeatingTimer(Duration interval, std::shared_ptr<State> state);
    Duration interval_;
    std::shared_ptr<State> state_;
};

}  // namespace concurrency
