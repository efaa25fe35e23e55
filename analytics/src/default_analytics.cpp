/*
 * Fans events out to adapters. The shared State holds the executor, logger, adapter list, debug
 * flag and an atomic pending count. The list and the flag are changed and read only by coroutines
 * run on the actor's executor. send spawns deliver on the shared pool together with a
 * PendingDelivery guard; each delivery reads the flag, logs the event, and unless debug is set
 * takes a copy of the list and offers the event in order.
 */
#include "analytics/default_analytics.hpp"

#include <atomic>

#include <asio/co_spawn.hpp>
#include <asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "concurrency/task.hpp"
#include "debug_text.hpp"
#include "foundation/logger.hpp"

namespace common {

struct DefaultAnalytics::State {
    State(concurrency::Actor::executor_type executor, Libraries libraries)
        : executor(std::move(executor)), libraries(std::move(libraries)) {}

    // The actor's executor is kept in State so a delivery can still reach it after the facade is
    // gone.
    const concurrency::Actor::executor_type executor;
    const foundation::Logger log{"CommonAnalytics", "DefaultAnalytics"};
    // Touched only on the executor.
    Libraries libraries;
    bool isDebug = false;
    // Deliveries started and not yet ended, from any thread.
    std::atomic<int> pendingDeliveries{0};
};

namespace {

using State = DefaultAnalytics::State;

// An absent or empty map gives "", so the log shows only the name; otherwise the result is "
// [0:(key: "a", value: 1)]".
std::string parameterDescription(const std::optional<AnalyticsParams>& params) {
    if (!params || params->empty()) return {};
    return fmt::format(" [{}]", fmt::join(DefaultAnalytics::describe(*params), ", "));
}

// Work that runs on the facade's actor.
asio::awaitable<void> appendLibraries(std::shared_ptr<State> state, DefaultAnalytics::Libraries libraries) {
    state->libraries.insert(state->libraries.end(), libraries.begin(), libraries.end());
    co_return;
}

asio::awaitable<void> storeDebug(std::shared_ptr<State> state, bool isDebug) {
    state->isDebug = isDebug;
    co_return;
}

asio::awaitable<bool> readDebug(std::shared_ptr<State> state) { co_return state->isDebug; }

// Returning a member copies the vector, so the delivery iterates a snapshot while add() may append
// to the original.
asio::awaitable<DefaultAnalytics::Libraries> readLibraries(std::shared_ptr<State> state) {
    co_return state->libraries;
}

// Counts one delivery as pending for as long as it lives (it moves into the delivery's frame,
// which ends however the delivery does).
class PendingDelivery {
public:
    // The count rises here, before the spawn, so hasPendingDeliveries() is already true when
    // send() returns.
    explicit PendingDelivery(std::shared_ptr<State> state) : state_(std::move(state)) { ++state_->pendingDeliveries; }
    // The defaulted move leaves the source's shared_ptr null, so only the guard that lives in the
    // frame decrements, once per delivery.
    PendingDelivery(PendingDelivery&& other) noexcept = default;
    PendingDelivery(const PendingDelivery&) = delete;
    PendingDelivery& operator=(const PendingDelivery&) = delete;
    PendingDelivery& operator=(PendingDelivery&&) = delete;
    ~PendingDelivery() {
        if (state_) --state_->pendingDeliveries;
    }

private:
    std::shared_ptr<State> state_;
};

// The delivery of one event, on the shared pool; it visits the actor only to read.
asio::awaitable<void> deliver(std::shared_ptr<State> state, AnalyticsEvent event, [[maybe_unused]] PendingDelivery pending) {
    const std::string description = parameterDescription(event.analyticsParams);

    auto debugRead = asio::co_spawn(state->executor, readDebug(state), asio::use_awaitable);
    const bool isDebug = co_await std::move(debugRead);
    state->log.debug(isDebug ? "Skipping %s%s" : "Sending %s%s", event.analyticsName, description);
    // In debug mode the event is logged as skipped and no adapter sees it.
    if (isDebug) co_return;

    auto librariesRead = asio::co_spawn(state->executor, readLibraries(state), asio::use_awaitable);
    const DefaultAnalytics::Libraries libraries = co_await std::move(librariesRead);
    // Adapters run on the pool, outside the actor, so concurrent deliveries can call the same
    // adapter at the same time.
    for (const auto& library : libraries) {
        if (library->accepts(event)) library->send(event);
    }
}

}  // namespace

// The Actor base is constructed before members, so executor() is usable here.
DefaultAnalytics::DefaultAnalytics(Libraries libraries)
    : state_(std::make_shared<State>(executor(), std::move(libraries))) {}

asio::awaitable<void> DefaultAnalytics::add(Libraries libraries) {
    return onActor(appendLibraries(state_, std::move(libraries)));
}

asio::awaitable<void> DefaultAnalytics::setDebug(bool isDebug) { return onActor(storeDebug(state_, isDebug)); }

void DefaultAnalytics::send(const AnalyticsEvent& event) {
    // The coroutine takes the event by value, copying it into its frame, so the caller's event may
    // end before delivery.
    concurrency::spawn(concurrency::sharedPool().get_executor(), deliver(state_, event, PendingDelivery(state_)));
}

// True while any delivery, from any thread, has not ended.
bool DefaultAnalytics::hasPendingDeliveries() const { return state_->pendingDeliveries.load() > 0; }

std::vector<std::string> DefaultAnalytics::describe(const AnalyticsParams& params) {
    std::vector<std::string> entries;
    entries.reserve(params.size());
    // The map iterates in key order and the index is read before push_back, so {"b": 2.5, "a":
    // "x"} gives 0:(key: "a", value: "x") then 1:(key: "b", value: 2.5).
    for (const auto& [key, value] : params) {
        entries.push_back(
            fmt::format("{}:(key: {}, value: {})", entries.size(), quotedText(key), debugText(value)));
    }
    return entries;
}

}  // namespace common
