#include "concurrency/task.hpp"

#include <atomic>
#include <mutex>
#include <optional>

#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/co_spawn.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

#include "errors.hpp"
#include "foundation/locale.hpp"
#include "foundation/logger.hpp"

namespace concurrency {

CancellationError::CancellationError()
    : foundation::Error(detail::errorDomain, detail::cancellationCode,
                        foundation::localized("The operation was cancelled.")) {}

// ---- Task

struct Task::State {
    explicit State(asio::any_io_executor executor) : executor(std::move(executor)) {}
    asio::any_io_executor executor;
    // Emitted only on the task's executor: a signal is not thread-safe.
    asio::cancellation_signal signal;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

void Task::cancel() const {
    if (!state_ || state_->cancelled.exchange(true) || state_->finished) return;
    auto state = state_;
    asio::post(state->executor, [state] { state->signal.emit(asio::cancellation_type::terminal); });
}

bool Task::isCancelled() const { return state_ && state_->cancelled; }

bool Task::isFinished() const { return state_ && state_->finished; }

namespace {

const foundation::Logger& taskLog() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& log = *new foundation::Logger("Platform", "Task");
    return log;
}

void reportEscaped(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        // A cancelled task ending by cancellation is the normal way out.
    } catch (...) {
        taskLog().error("Task ended with an error: %@", std::current_exception());
    }
}

}  // namespace

Task spawn(asio::any_io_executor executor, asio::awaitable<void> work) {
    // A task's steps and its cancellation must not run at the same time: on the bare pool
    // the task gets a strand of its own.
    if (executor.target<asio::thread_pool::executor_type>() != nullptr) executor = asio::make_strand(executor);

    auto state = std::make_shared<Task::State>(executor);
    auto done = [state](std::exception_ptr error) {
        state->finished = true;
        if (error) reportEscaped(error);
    };
    asio::co_spawn(executor, detail::cooperatively(std::move(work)),
                   asio::bind_cancellation_slot(state->signal.slot(), std::move(done)));
    return Task(state);
}

// ---- Cancellation checks

asio::awaitable<bool> isCancelled() {
    asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
    co_return state.cancelled() != asio::cancellation_type::none;
}

asio::awaitable<void> checkCancellation() {
    // g++ 12 miscompiles a co_await inside a condition: the answer is named first.
    const bool cancelled = co_await isCancelled();
    if (cancelled) throw CancellationError();
}

// ---- sleep

namespace {

// One wait on the shared clock that ends either when its time comes or when the waiting
// task is cancelled, whichever is first.
template <typename Handler>
class ClockWait : public std::enable_shared_from_this<ClockWait<Handler>> {
public:
    explicit ClockWait(Handler handler) : handler_(std::move(handler)) {}

    void start(Duration delay) {
        auto self = this->shared_from_this();
        auto executor = asio::get_associated_executor(*handler_);
        auto slot = asio::get_associated_cancellation_slot(*handler_);
        if (slot.is_connected()) {
            // Runs inside the signal's emit: the ending is posted, so the slot is not
            // cleared while its handler runs. Only the clock's call owns the wait.
            std::weak_ptr<ClockWait> weak = self;
            slot.assign([weak, executor](asio::cancellation_type_t type) {
                auto wait = weak.lock();
                if (!wait || type == asio::cancellation_type::none) return;
                asio::post(executor, [wait] { wait->finish(std::make_exception_ptr(CancellationError())); });
            });
        }
        auto call = Clock::shared().scheduleAfter(delay, executor, [self] { self->finish(nullptr); });
        std::lock_guard lock(mutex_);
        call_ = std::move(call);
    }

private:
    void finish(std::exception_ptr error) {
        std::optional<Handler> handler;
        ScheduledCall call;
        {
            std::lock_guard lock(mutex_);
            if (!handler_) return;
            handler.emplace(std::move(*handler_));
            handler_.reset();
            call = std::move(call_);
        }
        if (error) call.cancel();
        std::move (*handler)(error);
    }

    std::mutex mutex_;
    std::optional<Handler> handler_;
    ScheduledCall call_;
};

struct InitiateClockWait {
    template <typename Handler>
    void operator()(Handler handler, Duration delay) const {
        std::make_shared<ClockWait<Handler>>(std::move(handler))->start(delay);
    }
};

}  // namespace

asio::awaitable<void> sleep(Duration delay) {
    co_await checkCancellation();
    auto wait = asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
        InitiateClockWait{}, asio::use_awaitable, delay);
    co_await std::move(wait);
}

}  // namespace concurrency
