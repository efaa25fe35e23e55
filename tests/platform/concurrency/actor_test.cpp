#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "main_loop.hpp"

namespace concurrency {
namespace {

using testing::runMainUntil;

// Deliberately without a default constructor: an actor's results need none.
struct Where {
    Where(std::thread::id thread, bool onMainActor, bool onActor)
        : thread(thread), onMainActor(onMainActor), onActor(onActor) {}
    std::thread::id thread;
    bool onMainActor;
    bool onActor;
};

class Probe : public Actor {
public:
    asio::awaitable<Where> whereAmI() { return onActor(whereAmIHere()); }

private:
    asio::awaitable<Where> whereAmIHere() {
        co_return Where(std::this_thread::get_id(), MainActor::shared().isCurrentThread(), isCurrent());
    }
};

struct Trip {
    std::vector<Where> stops;
    bool done = false;
};

Where here(const Probe& probe) {
    return Where(std::this_thread::get_id(), MainActor::shared().isCurrentThread(), probe.isCurrent());
}

asio::awaitable<void> travel(Probe& probe, std::shared_ptr<Trip> trip) {
    trip->stops.push_back(here(probe));
    Where onTheActor = co_await probe.whereAmI();
    trip->stops.push_back(onTheActor);
    trip->stops.push_back(here(probe));
    trip->done = true;
}

TEST(Actor, HopFromTheMainActorToAnActorAndBackRunsEachPartOnItsOwnThread) {
    Probe probe;
    auto trip = std::make_shared<Trip>();
    spawn(MainActor::shared().executor(), travel(probe, trip));
    ASSERT_TRUE(runMainUntil([&] { return trip->done; }));

    ASSERT_EQ(trip->stops.size(), 3u);
    const auto mainThread = std::this_thread::get_id();
    EXPECT_EQ(trip->stops[0].thread, mainThread);
    EXPECT_TRUE(trip->stops[0].onMainActor);
    EXPECT_FALSE(trip->stops[0].onActor);

    EXPECT_NE(trip->stops[1].thread, mainThread);
    EXPECT_FALSE(trip->stops[1].onMainActor);
    EXPECT_TRUE(trip->stops[1].onActor);

    EXPECT_EQ(trip->stops[2].thread, mainThread);
    EXPECT_TRUE(trip->stops[2].onMainActor);
    EXPECT_FALSE(trip->stops[2].onActor);
}

// Records when each call begins and ends; every call waits for the same gate in between.
class Journal : public Actor {
public:
    asio::awaitable<void> write(std::string name, Future<int> gate) { return onActor(writeHere(name, gate)); }
    asio::awaitable<std::vector<std::string>> entries() { return onActor(entriesHere()); }

    std::atomic<int> begun{0};

private:
    asio::awaitable<void> writeHere(std::string name, Future<int> gate) {
        entries_.push_back(name + " begins");
        ++begun;
        co_await gate.value();
        entries_.push_back(name + " ends");
    }
    asio::awaitable<std::vector<std::string>> entriesHere() { co_return entries_; }

    std::vector<std::string> entries_;
};

asio::awaitable<void> writeEntry(Journal& journal, std::string name, Future<int> gate, std::shared_ptr<int> finished) {
    co_await journal.write(name, gate);
    ++*finished;
}

asio::awaitable<void> readEntries(Journal& journal, std::shared_ptr<std::vector<std::string>> entries) {
    *entries = co_await journal.entries();
}

TEST(Actor, CallsInterleaveAtSuspensionPoints) {
    Journal journal;
    auto [gate, open] = Future<int>::make();
    auto finished = std::make_shared<int>(0);
    auto& mainActor = MainActor::shared();
    spawn(mainActor.executor(), writeEntry(journal, "first", gate, finished));
    spawn(mainActor.executor(), writeEntry(journal, "second", gate, finished));

    // The second call begins while the first is suspended on the actor.
    ASSERT_TRUE(runMainUntil([&] { return journal.begun == 2; }));
    open.succeed(1);
    ASSERT_TRUE(runMainUntil([&] { return *finished == 2; }));

    auto entries = std::make_shared<std::vector<std::string>>();
    spawn(mainActor.executor(), readEntries(journal, entries));
    ASSERT_TRUE(runMainUntil([&] { return !entries->empty(); }));
    EXPECT_EQ(*entries, (std::vector<std::string>{"first begins", "second begins", "first ends", "second ends"}));
}

}  // namespace
}  // namespace concurrency
