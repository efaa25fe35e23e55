/*
 * Keeps local reminder requests in a store file and shows them as desktop notifications when their
 * triggers fire. Every change copies the in-memory contents, edits the copy and commits it, which
 * writes the file first. One process at a time delivers, chosen by an flock on a file beside the
 * store. In the running program, startDelivering arms a main-actor check that takes due requests
 * and presents them. When the program is not running, a systemd user timer installed per request
 * launches it to call deliverFromTimer. Desktop activations come back through respond to the
 * delegate.
 */
#include "sys/user_notifications.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "concurrency/clock.hpp"
#include "concurrency/main_actor.hpp"
#include "desktop_notifications.hpp"
#include "foundation/bundle.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"
#include "notification_store.hpp"
#include "sys/application.hpp"
#include "sys/permissions.hpp"
#include "user_timers.hpp"

namespace sys {

namespace {

using foundation::Date;

// The longest wait between two looks at the pending list, so that a suspended machine or a
// changed wall clock delays a reminder by a minute at most.
constexpr auto kLongestWait = std::chrono::seconds(60);
// How long deliverFromTimer waits for the desktop to confirm that it took the notice.
constexpr auto kDesktopReplyTimeout = std::chrono::seconds(10);
// Sent as the sender name of every desktop notice.
constexpr const char* kApplicationName = "Quimbel";

// Every trigger alternative has a repeats field, so the visit reads it whichever one is held.
bool repeats(const NotificationTrigger& trigger) {
    return std::visit([](const auto& t) { return t.repeats; }, trigger);
}

// Takes its argument by value, so the caller's list is left unsorted; contains relies on this
// order.
std::vector<std::string> sortedCopy(std::vector<std::string> identifiers) {
    std::sort(identifiers.begin(), identifiers.end());
    return identifiers;
}

bool contains(const std::vector<std::string>& sorted, const std::string& identifier) {
    return std::binary_search(sorted.begin(), sorted.end(), identifier);
}

}  // namespace

NotificationError::NotificationError(Code code, std::string description)
    : foundation::Error("sys.notifications", code, std::move(description)) {}

// The public centre owns this through a shared pointer. Clock, main-actor and bus callbacks hold
// only weak pointers, so they do nothing once the state is gone.
struct UserNotificationCenter::State : std::enable_shared_from_this<State> {
    explicit State(Options options) : options(std::move(options)) {
        // Without a supplied clock, wall time is used.
        if (!this->options.now) this->options.now = [] { return std::chrono::system_clock::now(); };
        // The store is read from disk only here and in deliverFromTimer; everything else works on
        // contents in memory.
        contents = detail::readNotificationStore(this->options.storeFile);
        // When the option is off or no user systemd instance exists, timers stays null and
        // installTimer and removeTimers return at once.
        if (this->options.userTimers) timers = detail::UserTimers::detect();
    }

    // Observers are removed only if they were registered (nonzero id). Closing the descriptor
    // releases the delivery flock.
    ~State() {
        nextCheck.cancel();
        auto& notifications = foundation::NotificationCenter::defaultCenter();
        if (activeObserver.id != 0) notifications.removeObserver(activeObserver);
        if (resignObserver.id != 0) notifications.removeObserver(resignObserver);
        if (lockDescriptor >= 0) ::close(lockDescriptor);
    }

    Options options;
    const foundation::Logger log{"Platform", "Notifications"};
    // Cleared by the centre's destructor, which is why respond checks it for null.
    UserNotificationCenter* owner = nullptr;

    // std::mutex is not recursive: deliverDue releases it before present, whose helpers take it
    // again, and scheduleCheck takes it itself, so callers must not hold it.
    mutable std::mutex mutex;
    detail::NotificationStoreContents contents;
    std::weak_ptr<UserNotificationCenterDelegate> delegate;
    // True only while this process holds the delivery lock; scheduleCheck arms nothing otherwise.
    bool delivering = false;
    concurrency::ScheduledCall nextCheck;
    std::unique_ptr<detail::DesktopNotifications> desktop;  // made on first use
    // Set on the first connection attempt, so a failed connection is not retried and desktop stays
    // null.
    bool desktopAttempted = false;

    std::unique_ptr<detail::UserTimers> timers;
    // Atomic because the application observers set it and mayShow reads it without the mutex.
    std::atomic<bool> applicationActive{false};
    foundation::ObserverToken activeObserver;
    foundation::ObserverToken resignObserver;
    // Holds the flock while open; -1 when this process does not deliver.
    int lockDescriptor = -1;

    Date now() const { return options.now(); }
    // Kept beside the store, so every process using the same store contends for the same lock.
    std::filesystem::path lockFile() const { return options.storeFile.parent_path() / "notifications.lock"; }

    // Writes `next` and makes it the contents; on failure nothing changes and the error is thrown.
    void commit(detail::NotificationStoreContents next) {
        // The write comes before the assignment, so a throwing write leaves contents as they were.
        try {
            detail::writeNotificationStore(options.storeFile, next);
        } catch (const std::exception& error) {
            // Any exception from the writer becomes a storeFailed error that carries its message.
            throw NotificationError(NotificationError::storeFailed,
                                    "Could not save the notifications: " + std::string(error.what()));
        }
        contents = std::move(next);
    }

    // For operations that report nothing: keeps the change in memory and logs a failed write.
    void commitLogging(detail::NotificationStoreContents next) {
        try {
            // Passes a copy, so next is still whole if the write fails and has to be kept in
            // memory.
            commit(next);
        } catch (const NotificationError& error) {
            log.error("%s", error);
            // Memory and disk then differ until a later commit writes the whole contents again.
            contents = std::move(next);
        }
    }

    // Always stops the identifier's existing timer first. It then installs one for the next firing
    // when there is an expression, so a request that never fires again is only removed. The batch
    // runs in order, so the removal precedes the install.
    void installTimer(const detail::PendingRecord& record) {
        if (!timers) return;
        const auto expression = detail::UserTimerCommands::calendarExpression(
            record.request.trigger, detail::nextFiring(record.request.trigger, record.anchor, options.timeZone),
            options.timeZone);
        std::vector<std::vector<std::string>> commands{detail::UserTimerCommands::remove(record.request.identifier)};
        if (expression) {
            std::error_code error;
            // Without a configured executable, the target of /proc/self/exe is used.
            const auto executable = options.executable.value_or(std::filesystem::read_symlink("/proc/self/exe", error));
            // The timer runs the program with the store's directory and the bundle's resource
            // path, so that the launched process finds the same store.
            commands.push_back(detail::UserTimerCommands::install(record.request.identifier, *expression, executable,
                                                                  options.storeFile.parent_path(),
                                                                  foundation::Bundle::main().resourcePath()));
        }
        timers->run(std::move(commands));
    }

    // Sends one stop command per identifier, all in one batch.
    void removeTimers(const std::vector<std::string>& identifiers) {
        if (!timers || identifiers.empty()) return;
        std::vector<std::vector<std::string>> commands;
        for (const auto& identifier : identifiers) commands.push_back(detail::UserTimerCommands::remove(identifier));
        timers->run(std::move(commands));
    }

    // Plans the next look at the pending list (while delivering).
    void scheduleCheck() {
        std::lock_guard lock(mutex);
        // Cancelling first keeps at most one check armed.
        nextCheck.cancel();
        if (!delivering || contents.pending.empty()) return;
        const Date current = now();
        std::optional<Date> earliest;
        for (const auto& record : contents.pending) {
            auto next = detail::nextFiring(record.request.trigger, record.anchor, options.timeZone);
            // The earliest firing over all pending records wins. A record with no further firing
            // is skipped, and when none fires, no check is armed.
            if (next && (!earliest || *next < *earliest)) earliest = next;
        }
        if (!earliest) return;
        auto wait = std::chrono::duration_cast<concurrency::Duration>(*earliest - current);
        // An overdue firing gives zero and runs at once; a far one is capped. For example, a
        // reminder three hours off is looked at again after 60 seconds, found not due and
        // rescheduled.
        wait = std::clamp<concurrency::Duration>(wait, concurrency::Duration::zero(), kLongestWait);
        std::weak_ptr<State> weak = weak_from_this();
        // Runs on the main actor; if the state is gone, the weak lock fails and nothing happens.
        nextCheck = concurrency::Clock::shared().scheduleAfter(wait, concurrency::MainActor::shared().executor(), [weak] {
            if (auto state = weak.lock()) state->deliverDue();
        });
    }

    // Takes the due requests out of the pending list (a repeating one stays, counted from now).
    std::vector<detail::PendingRecord> takeDue(detail::NotificationStoreContents& next, Date current) const {
        std::vector<detail::PendingRecord> due;
        std::vector<detail::PendingRecord> remaining;
        for (auto& record : next.pending) {
            auto firing = detail::nextFiring(record.request.trigger, record.anchor, options.timeZone);
            // A record that never fires again stays pending without ever becoming due.
            if (!firing || *firing > current) {
                remaining.push_back(std::move(record));
                continue;
            }
            // Copied before the anchor changes, so the due copy keeps its original anchor. A
            // repeating record then counts its next firing from current.
            due.push_back(record);
            if (repeats(record.request.trigger)) {
                record.anchor = current;
                remaining.push_back(std::move(record));
            }
        }
        next.pending = std::move(remaining);
        return due;
    }

    void deliverDue() {
        std::vector<detail::PendingRecord> due;
        {
            std::lock_guard lock(mutex);
            auto next = contents;
            due = takeDue(next, now());
            // Commits only when something was due. A failed write still keeps the change in
            // memory, so the next check does not present the same request again.
            if (!due.empty()) commitLogging(std::move(next));
        }
        // Presented outside the lock; the check is then re-planned from the new pending list.
        for (const auto& record : due) present(record.request);
        scheduleCheck();
    }

    // A suppressed request has already left the pending list and is not recorded as delivered.
    bool mayShow(const NotificationRequest& request) const {
        if (applicationActive.load()) {
            log.debug("Not showing %s: the application is in front", request.identifier);
            return false;
        }
        if (PermissionStore::shared().status(PermissionKind::notifications) != PermissionStatus::authorized) {
            log.debug("Not showing %s: notifications are not authorised", request.identifier);
            return false;
        }
        return true;
    }

    // Replaces any earlier delivery with the same identifier, so delivered holds one entry per
    // identifier. Its desktop ID is unset until the desktop replies.
    void recordDelivery(const NotificationRequest& request, Date date) {
        std::lock_guard lock(mutex);
        auto next = contents;
        std::erase_if(next.delivered, [&](const auto& record) {
            return record.notification.request.identifier == request.identifier;
        });
        next.delivered.push_back({{request, date}, std::nullopt});
        commitLogging(std::move(next));
    }

    // Matching on the date too means a late reply for a delivery that recordDelivery has since
    // replaced changes nothing.
    void recordDesktopID(const std::string& identifier, Date date, std::uint32_t desktopID) {
        std::lock_guard lock(mutex);
        auto next = contents;
        for (auto& record : next.delivered) {
            if (record.notification.request.identifier == identifier && record.notification.date == date) {
                record.desktopID = desktopID;
            }
        }
        commitLogging(std::move(next));
    }

    // A named sound is resolved in the main bundle; when it is not found, the notice has no sound
    // file.
    detail::DesktopNotice notice(const NotificationRequest& request) const {
        detail::DesktopNotice notice{kApplicationName, request.content.title, request.content.body, std::nullopt};
        if (request.content.sound) {
            if (auto sound = foundation::Bundle::main().url(*request.content.sound)) notice.soundFile = sound->path();
        }
        return notice;
    }

    // Connects at most once, and only when desktop delivery is enabled. Activations arrive off the
    // main actor and are posted to it before respond runs.
    detail::DesktopNotifications* desktopConnection() {
        std::lock_guard lock(mutex);
        if (!desktopAttempted && options.desktopDelivery) {
            desktopAttempted = true;
            std::weak_ptr<State> weak = weak_from_this();
            desktop = detail::DesktopNotifications::connect([weak](std::uint32_t id, const std::string& action) {
                concurrency::MainActor::shared().post([weak, id, action] {
                    if (auto state = weak.lock()) state->respond(id, action);
                });
            });
        }
        return desktop.get();
    }

    // Shows a due request on the desktop (on the main actor, while delivering).
    void present(const NotificationRequest& request) {
        if (!mayShow(request)) return;
        const Date date = now();
        // Recorded before the desktop is contacted, so the delivery is listed even when no service
        // exists or the desktop refuses it.
        recordDelivery(request, date);
        auto* connection = desktopConnection();
        if (connection == nullptr) {
            log.debug("Delivered %s without a desktop notification service: \"%s\"", request.identifier,
                      request.content.title);
            return;
        }
        std::weak_ptr<State> weak = weak_from_this();
        // The reply arrives on the bus thread; the centre is touched on the main actor only, so
        // that its last owner never lets go of it on the bus thread.
        connection->show(notice(request), [weak, identifier = request.identifier, date](std::optional<std::uint32_t> id) {
            concurrency::MainActor::shared().post([weak, identifier, date, id] {
                auto state = weak.lock();
                if (!state) return;
                // Without an ID the record keeps no desktop ID, so respond cannot match it and
                // removeDeliveredNotifications closes nothing for it.
                if (id) {
                    state->recordDesktopID(identifier, date, *id);
                } else {
                    state->log.error("The desktop did not take the notification %s", identifier);
                }
            });
        });
    }

    // The user activated a notification on the desktop (on the main actor).
    void respond(std::uint32_t desktopID, const std::string& action) {
        std::optional<DeliveredNotification> notification;
        std::shared_ptr<UserNotificationCenterDelegate> receiver;
        UserNotificationCenter* center = nullptr;
        {
            std::lock_guard lock(mutex);
            for (const auto& record : contents.delivered) {
                // If several records carry the same desktop ID, the last one wins.
                if (record.desktopID == desktopID) notification = record.notification;
            }
            receiver = delegate.lock();
            center = owner;
        }
        // The delegate is called outside the lock, so it may call back into the centre.
        if (!notification || !receiver || center == nullptr) return;
        // The desktop's "default" action maps to the framework's default action identifier; any
        // other action key is passed on unchanged.
        const std::string identifier = action == "default" ? kNotificationDefaultActionIdentifier : action;
        receiver->didReceive(*center, NotificationResponse{*notification, identifier}, [] {});
    }

    // The tokens are kept for removal in the destructor.
    void observeApplication() {
        auto& notifications = foundation::NotificationCenter::defaultCenter();
        std::weak_ptr<State> weak = weak_from_this();
        activeObserver = notifications.addObserver(kApplicationDidBecomeActiveNotification, nullptr,
                                                   [weak](const foundation::Notification&) {
                                                       if (auto state = weak.lock()) state->applicationActive = true;
                                                   });
        resignObserver = notifications.addObserver(kApplicationWillResignActiveNotification, nullptr,
                                                   [weak](const foundation::Notification&) {
                                                       if (auto state = weak.lock()) state->applicationActive = false;
                                                   });
    }

    // One process delivers: the running program, else a timer's delivery run. Whoever holds
    // the lock delivers; `patience` is how long to wait for a delivery run to finish.
    bool lockDelivery(std::chrono::milliseconds patience) {
        std::error_code error;
        std::filesystem::create_directories(lockFile().parent_path(), error);
        // O_CLOEXEC keeps spawned children such as xdg-open and systemctl from inheriting the
        // descriptor and holding the lock.
        const int descriptor = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        // A non-blocking try is repeated every 50 ms until the deadline: a patience of zero makes
        // one try, and two seconds makes about forty.
        while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(descriptor);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Left open, so the lock lasts until the state is destroyed.
        lockDescriptor = descriptor;
        return true;
    }
};

UserNotificationCenter::UserNotificationCenter(Options options) : state_(std::make_shared<State>(std::move(options))) {
    state_->owner = this;
}

// Under the lock, clearing owner makes a respond already queued on the main actor return, and
// delivering stops future checks. The flock is held until the last shared owner of the state lets
// go.
UserNotificationCenter::~UserNotificationCenter() {
    std::lock_guard lock(state_->mutex);
    state_->owner = nullptr;
    state_->delivering = false;
    state_->nextCheck.cancel();
}

namespace {

// The process's centre is never destroyed: at exit it would outlive the notification center
// and the main actor it refers to.
struct CurrentCenter {
    std::mutex mutex;
    std::shared_ptr<UserNotificationCenter> center;
};

CurrentCenter& currentCenter() {
    static auto* current = new CurrentCenter();
    return *current;
}

}  // namespace

// Made on first use with only the store file set, in the application data directory; later calls
// return the same centre until setCurrent replaces it.
UserNotificationCenter& UserNotificationCenter::current() {
    auto& current = currentCenter();
    std::lock_guard lock(current.mutex);
    if (!current.center) {
        Options options;
        options.storeFile = foundation::FileManager::defaultManager().applicationDataDirectory() / "notifications.plist";
        current.center = std::make_shared<UserNotificationCenter>(std::move(options));
    }
    return *current.center;
}

// The previous centre is released here unless someone else shares it.
void UserNotificationCenter::setCurrent(std::shared_ptr<UserNotificationCenter> center) {
    auto& current = currentCenter();
    std::lock_guard lock(current.mutex);
    current.center = std::move(center);
}

void UserNotificationCenter::setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate) {
    std::lock_guard lock(state_->mutex);
    state_->delegate = std::move(delegate);
}

// At least one option must be set; otherwise this throws before asking. Which options are set has
// no other effect on the request.
asio::awaitable<bool> UserNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options) {
    if (!options.alert && !options.sound && !options.badge) {
        throw NotificationError(NotificationError::invalidOptions, "No notification option was requested");
    }
    co_return co_await PermissionStore::shared().requestAccess(PermissionKind::notifications);
}

void UserNotificationCenter::add(const NotificationRequest& request) {
    if (request.identifier.empty()) {
        throw NotificationError(NotificationError::invalidRequest, "A notification request needs an identifier");
    }
    // Validation comes before anything is stored, so a bad request changes nothing.
    if (auto problem = detail::triggerProblem(request.trigger)) {
        throw NotificationError(NotificationError::invalidRequest, "Invalid trigger of " + request.identifier + ": " + *problem);
    }
    // The anchor is the time of adding, from which the trigger's next firing is counted.
    detail::PendingRecord record{request, state_->now()};
    {
        std::lock_guard lock(state_->mutex);
        auto next = state_->contents;
        // A request with an existing identifier replaces the pending one.
        std::erase_if(next.pending, [&](const auto& pending) { return pending.request.identifier == request.identifier; });
        next.pending.push_back(record);
        // Unlike the removal calls, a failed write here throws, and the request is neither kept
        // nor timed.
        state_->commit(std::move(next));
    }
    // Timer and check run outside the lock; scheduleCheck takes it itself.
    state_->installTimer(record);
    state_->scheduleCheck();
}

std::vector<PendingNotification> UserNotificationCenter::pendingNotificationRequests() const {
    std::lock_guard lock(state_->mutex);
    std::vector<PendingNotification> pending;
    for (const auto& record : state_->contents.pending) {
        // Each next firing is computed from the record's anchor.
        pending.push_back({record.request,
                           detail::nextFiring(record.request.trigger, record.anchor, state_->options.timeZone)});
    }
    return pending;
}

void UserNotificationCenter::removePendingNotificationRequests(const std::vector<std::string>& identifiers) {
    const auto sorted = sortedCopy(identifiers);
    std::vector<std::string> removed;
    {
        std::lock_guard lock(state_->mutex);
        auto next = state_->contents;
        std::erase_if(next.pending, [&](const auto& record) {
            if (!contains(sorted, record.request.identifier)) return false;
            removed.push_back(record.request.identifier);
            return true;
        });
        // Nothing matched: no write, no timer command and no re-plan.
        if (removed.empty()) return;
        state_->commitLogging(std::move(next));
    }
    // Only identifiers that were actually pending get stop commands.
    state_->removeTimers(removed);
    state_->scheduleCheck();
}

void UserNotificationCenter::removeAllPendingNotificationRequests() {
    std::vector<std::string> removed;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->contents.pending.empty()) return;
        auto next = state_->contents;
        for (const auto& record : next.pending) removed.push_back(record.request.identifier);
        next.pending.clear();
        state_->commitLogging(std::move(next));
    }
    state_->removeTimers(removed);
    state_->scheduleCheck();
}

std::vector<DeliveredNotification> UserNotificationCenter::deliveredNotifications() const {
    std::lock_guard lock(state_->mutex);
    std::vector<DeliveredNotification> delivered;
    for (const auto& record : state_->contents.delivered) delivered.push_back(record.notification);
    return delivered;
}

void UserNotificationCenter::removeDeliveredNotifications(const std::vector<std::string>& identifiers) {
    const auto sorted = sortedCopy(identifiers);
    std::vector<std::uint32_t> shown;
    detail::DesktopNotifications* desktop = nullptr;
    {
        std::lock_guard lock(state_->mutex);
        auto next = state_->contents;
        const auto before = next.delivered.size();
        std::erase_if(next.delivered, [&](const auto& record) {
            if (!contains(sorted, record.notification.request.identifier)) return false;
            if (record.desktopID) shown.push_back(*record.desktopID);
            return true;
        });
        if (next.delivered.size() == before) return;
        state_->commitLogging(std::move(next));
        // Only an existing desktop connection is used; no connection is made just to close
        // notices.
        desktop = state_->desktop.get();
    }
    if (desktop != nullptr) {
        // Only notices the desktop confirmed with an ID can be closed.
        for (auto id : shown) desktop->close(id);
    }
}

std::optional<foundation::Date> UserNotificationCenter::nextTriggerDate(const NotificationTrigger& trigger) const {
    // Computed as if the trigger were added now.
    return detail::nextFiring(trigger, state_->now(), state_->options.timeZone);
}

const TimeZone& UserNotificationCenter::timeZone() const { return state_->options.timeZone; }

void UserNotificationCenter::startDelivering() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->delivering) return;
        // Set before the lock attempt, so a second call returns at once.
        state_->delivering = true;
    }
    // Waits up to two seconds for a timer-launched delivery run to release the lock. On failure,
    // delivering is reset, so a later call may try again.
    if (!state_->lockDelivery(std::chrono::seconds(2))) {
        // Another running instance of the program delivers them.
        state_->log.debug("Reminders are delivered by another instance (%s is locked)", state_->lockFile().string());
        std::lock_guard lock(state_->mutex);
        state_->delivering = false;
        return;
    }
    state_->observeApplication();
    state_->scheduleCheck();
}

bool UserNotificationCenter::deliverFromTimer(const std::string& identifier) {
    // Zero patience: if the running program holds the lock, it delivers, and this run returns
    // false.
    if (!state_->lockDelivery(std::chrono::milliseconds(0))) return false;  // the running program delivers it
    std::optional<NotificationRequest> request;
    {
        std::lock_guard lock(state_->mutex);
        // Reread from disk, because the running program may have changed the store since this
        // process started.
        auto next = detail::readNotificationStore(state_->options.storeFile);
        for (auto& record : next.pending) {
            if (record.request.identifier != identifier) continue;
            request = record.request;
            // Resets the anchor for a repeating request; a one-time request is then erased.
            record.anchor = state_->now();
        }
        if (!request) return false;
        if (!repeats(request->trigger)) {
            std::erase_if(next.pending, [&](const auto& record) { return record.request.identifier == identifier; });
        }
        state_->commitLogging(std::move(next));
    }
    if (!state_->mayShow(*request)) return false;
    const Date date = state_->now();
    state_->recordDelivery(*request, date);
    // A fresh connection with no activation handler, so activations are not handled by this run.
    auto desktop = detail::DesktopNotifications::connect(nullptr);
    if (!desktop) {
        state_->log.error("No desktop notification service for %s", identifier);
        return false;
    }
    // The promise is shared with the callback, which may still run after the wait below has timed
    // out and this function has returned.
    auto shown = std::make_shared<std::promise<std::optional<std::uint32_t>>>();
    auto reply = shown->get_future();
    desktop->show(state_->notice(*request), [shown](std::optional<std::uint32_t> id) { shown->set_value(id); });
    if (reply.wait_for(kDesktopReplyTimeout) != std::future_status::ready) return false;
    const auto id = reply.get();
    if (id) state_->recordDesktopID(identifier, date, *id);
    // True only when the desktop confirmed the notice with an ID within the timeout.
    return id.has_value();
}

}  // namespace sys
