#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "concurrency/actor.hpp"
#include "concurrency/future.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/on_main_actor.hpp"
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
    // A call of the actor's own runs once the second call has reached its wait: only then does
    // the gate open (a waiter that came after it would be resumed at once, possibly first).
    auto begunEntries = std::make_shared<std::vector<std::string>>();
    spawn(mainActor.executor(), readEntries(journal, begunEntries));
    ASSERT_TRUE(runMainUntil([&] { return begunEntries->size() == 2; }));
    open.succeed(1);
    ASSERT_TRUE(runMainUntil([&] { return *finished == 2; }));

    auto entries = std::make_shared<std::vector<std::string>>();
    spawn(mainActor.executor(), readEntries(journal, entries));
    ASSERT_TRUE(runMainUntil([&] { return !entries->empty(); }));
    EXPECT_EQ(*entries, (std::vector<std::string>{"first begins", "second begins", "first ends", "second ends"}));
}

// An actor call that waits for work of the main actor: the main actor's part runs on the main
// thread, and cancelling the caller reaches it there. The main part keeps running (it yields
// and checks for cancellation in turn), so a cancellation that came from the actor's thread
// would meet its reads there; ThreadSanitizer watches that hand-over.
struct MainActorVisit {
    std::atomic<bool> mainPartBegun{false};
    std::atomic<bool> mainPartMayAnswer{false};
    bool mainPartOnMainThread = false;
    std::string mainPartOutcome;
    std::string callerOutcome;
};

class Visitor : public Actor {
public:
    asio::awaitable<int> visitTheMainActor(std::shared_ptr<MainActorVisit> visit) {
        return onActor(visitHere(std::move(visit)));
    }

private:
    static asio::awaitable<int> mainPart(std::shared_ptr<MainActorVisit> visit) {
        visit->mainPartOnMainThread = MainActor::shared().isCurrentThread();
        visit->mainPartBegun = true;
        while (!visit->mainPartMayAnswer) {
            if (co_await isCancelled()) {
                visit->mainPartOutcome = "cancelled";
                throw CancellationError();
            }
            const auto executor = co_await asio::this_coro::executor;
            co_await asio::post(executor, asio::use_awaitable);
        }
        visit->mainPartOutcome = "answered";
        co_return 7;
    }
    asio::awaitable<int> visitHere(std::shared_ptr<MainActorVisit> visit) {
        const int answer = co_await onMainActor(mainPart(visit));
        co_return answer * 6;
    }
};

asio::awaitable<void> callVisitor(Visitor& visitor, std::shared_ptr<MainActorVisit> visit) {
    try {
        const int answer = co_await visitor.visitTheMainActor(visit);
        visit->callerOutcome = std::to_string(answer);
    } catch (const CancellationError&) {
        visit->callerOutcome = "cancelled";
    }
}

TEST(Actor, AnActorsWaitForTheMainActorAnswersOrEndsWhenItsCallerIsCancelled) {
    struct Case {
        const char* name;
        bool cancel;
        const char* mainPartOutcome;
        const char* callerOutcome;
    };
    for (const Case& row : {Case{"answered", false, "answered", "42"}, Case{"cancelled", true, "cancelled", "cancelled"}}) {
        SCOPED_TRACE(row.name);
        Visitor visitor;
        auto visit = std::make_shared<MainActorVisit>();
        auto task = spawn(MainActor::shared().executor(), callVisitor(visitor, visit));
        // The main part never leaves the main actor idle, so the loop runs by time slices.
        auto& mainActor = MainActor::shared();
        ASSERT_TRUE(mainActor.runUntil([&] { return visit->mainPartBegun.load(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(visit->mainPartOnMainThread);

        if (row.cancel) {
            task.cancel();
        } else {
            visit->mainPartMayAnswer = true;
        }
        ASSERT_TRUE(mainActor.runUntil([&] { return task.isFinished(); }, std::chrono::seconds(10)));
        EXPECT_EQ(visit->mainPartOutcome, row.mainPartOutcome);
        EXPECT_EQ(visit->callerOutcome, row.callerOutcome);
    }
}

}  // namespace
}  // namespace concurrency
