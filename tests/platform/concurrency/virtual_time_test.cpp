/*
 * Checks that under VirtualTime, delayed calls on the main actor, a repeating timer and a
 * coroutine sleep all fire at their virtual due times when time is advanced. A repeating timer
 * must stop once it invalidates itself or once its last handle is dropped. The fixture's record
 * stamps each event with the virtual time elapsed, so each test compares a single list of names
 * and times.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "concurrency/timer.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

using namespace std::chrono_literals;
using testing::VirtualTime;

using Event = std::pair<std::string, std::chrono::milliseconds>;
using Events = std::vector<Event>;

class VirtualTimeline : public ::testing::Test {
protected:
    void record(const std::string& name) {
        events.emplace_back(name, std::chrono::duration_cast<std::chrono::milliseconds>(time.elapsed()));
    }

    VirtualTime time;
    Events events;
    MainActor& mainActor = MainActor::shared();
};

asio::awaitable<void> sleepAndRecord(Duration delay, std::function<void()> record) {
    co_await sleep(delay);
    record();
}

TEST_F(VirtualTimeline, DelayedCallsTimersAndSleepsFireAtTheirVirtualTimes) {
    auto first = mainActor.postAfter(1s, [&] { record("after 1 s"); });
    int ticks = 0;
    auto timer = RepeatingTimer::scheduled(1s, [&](RepeatingTimer& self) {
        record("tick");
        // On the third tick, at 3 s, the timer invalidates itself, so no fourth tick is recorded
        // and no timer stays pending.
        if (++ticks == 3) self.invalidate();
    });
    auto outer = mainActor.postAfter(1500ms, [&] {
        record("after 1.5 s");
        // Scheduled by a call within the interval: fires in the same advance.
        mainActor.postAfter(1s, [&] { record("1 s after that"); });
    });
    auto cancelled = mainActor.postAfter(2s, [&] { record("cancelled call"); });
    cancelled.cancel();
    spawn(mainActor.executor(), sleepAndRecord(2s, [&] { record("slept 2 s"); }));

    // Half a second fires nothing; the second advance brings the total to 5 s, past every due
    // time.
    time.advance(500ms);
    EXPECT_TRUE(events.empty());
    time.advance(4500ms);

    // Calls due at the same time run in the order they were scheduled.
    EXPECT_EQ(events, (Events{{"after 1 s", 1000ms},
                              {"tick", 1000ms},
                              {"after 1.5 s", 1500ms},
                              {"slept 2 s", 2000ms},
                              {"tick", 2000ms},
                              {"1 s after that", 2500ms},
                              {"tick", 3000ms}}));
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(time.clock().pendingCount(), 0u);
    EXPECT_EQ(time.elapsed(), 5s);
}

TEST_F(VirtualTimeline, DroppingTheLastHandleStopsATimer) {
    auto timer = RepeatingTimer::scheduled(1s, [&](RepeatingTimer&) { record("tick"); });
    time.advance(2s);
    // Drops the only handle after the ticks at 1 s and 2 s; the following 3 s must bring no tick
    // and leave no pending call.
    timer.reset();
    time.advance(3s);
    EXPECT_EQ(events, (Events{{"tick", 1000ms}, {"tick", 2000ms}}));
    EXPECT_EQ(time.clock().pendingCount(), 0u);
}

}  // namespace
}  // namespace concurrency
