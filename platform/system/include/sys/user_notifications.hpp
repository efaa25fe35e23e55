#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>

#include "foundation/error.hpp"
#include "foundation/property_list.hpp"
#include "sys/calendar.hpp"

namespace sys {

// What a reminder shows: a title and a body as plain text, and a sound file of the main bundle.
struct NotificationContent {
    std::string title;
    std::string body;
    std::optional<std::string> sound;

    bool operator==(const NotificationContent&) const = default;
};

// Fires when the local time matches the components; once, or every time they match.
struct CalendarTrigger {
    DateComponents components;
    bool repeats = false;

    bool operator==(const CalendarTrigger&) const = default;
};

// Fires `seconds` after the request was added (and every `seconds` after that when it
// repeats). The interval must be a positive number of at most ten years, and at least 60
// seconds when it repeats.
struct IntervalTrigger {
    double seconds = 0;
    bool repeats = false;

    bool operator==(const IntervalTrigger&) const = default;
};

using NotificationTrigger = std::variant<CalendarTrigger, IntervalTrigger>;

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    NotificationTrigger trigger;

    bool operator==(const NotificationRequest&) const = default;
};

// A request waiting for its time, with the date it fires next (none when it never will).
struct PendingNotification {
    NotificationRequest request;
    std::optional<foundation::Date> nextTriggerDate;
};

// A request that has been shown to the user, and when.
struct DeliveredNotification {
    NotificationRequest request;
    foundation::Date date;
};

// The action identifier of a response in which the user simply activated the notification.
inline constexpr const char* kNotificationDefaultActionIdentifier = "default";

struct NotificationResponse {
    DeliveredNotification notification;
    std::string actionIdentifier;
};

struct NotificationAuthorizationOptions {
    bool alert = false;
    bool sound = false;
    bool badge = false;
};

// Why the notification centre refused a call.
class NotificationError : public foundation::Error {
public:
    enum Code { invalidOptions = 1, invalidRequest = 2, storeFailed = 3 };
    NotificationError(Code code, std::string description);
};

class UserNotificationCenter;

// Told when the user activates a delivered notification. The centre keeps it weakly and calls
// it on the main actor; `completionHandler` is to be called once.
class UserNotificationCenterDelegate {
public:
    virtual ~UserNotificationCenterDelegate() = default;
    virtual void didReceive(UserNotificationCenter& center, const NotificationResponse& response,
                            std::function<void()> completionHandler) = 0;
};

// The app's local notifications. Pending and delivered requests are kept in a property list in
// the app's data folder, so they outlive the process. While delivery runs (startDelivering),
// a request whose time has come is shown on the desktop through the session bus's
// org.freedesktop.Notifications service as plain text (with a log line instead when there is
// no session bus), unless the application is active (its window in front) or notifications
// are not authorised; a non-repeating request then leaves the pending list. Where a user
// systemd instance runs, every pending request is also installed as a transient user timer
// that starts the program with "--deliver-reminder <identifier>", so reminders arrive while
// the app is not running; the program delivers them itself while it runs.
// Safe to use from any thread.
class UserNotificationCenter {
public:
    struct Options {
        std::filesystem::path storeFile;
        TimeZone timeZone = TimeZone::current();
        // The wall clock; the system's when unset.
        std::function<foundation::Date()> now;
        // Shows due reminders on the desktop (when a session bus exists).
        bool desktopDelivery = true;
        // Installs transient user timers (when a user systemd instance exists).
        bool userTimers = true;
        // The program the timers start; this process's executable when unset.
        std::optional<std::filesystem::path> executable;
    };

    explicit UserNotificationCenter(Options options);
    ~UserNotificationCenter();
    UserNotificationCenter(const UserNotificationCenter&) = delete;
    UserNotificationCenter& operator=(const UserNotificationCenter&) = delete;

    // The process's centre ("notifications.plist" in the app's data folder), made on first use.
    static UserNotificationCenter& current();
    // Tests: replaces the process's centre.
    static void setCurrent(std::shared_ptr<UserNotificationCenter> center);

    void setDelegate(std::weak_ptr<UserNotificationCenterDelegate> delegate);

    // Asks for the notifications permission (the permission store, which may prompt); resumes
    // with whether it is granted. Throws NotificationError when no option is asked for.
    asio::awaitable<bool> requestAuthorization(NotificationAuthorizationOptions options);

    // Adds a request, replacing a pending one with the same identifier. Throws
    // NotificationError for an empty identifier, an invalid trigger, or a store that cannot
    // be written (then nothing changes).
    void add(const NotificationRequest& request);
    std::vector<PendingNotification> pendingNotificationRequests() const;
    void removePendingNotificationRequests(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();

    std::vector<DeliveredNotification> deliveredNotifications() const;
    // Removes them from the list and from the desktop.
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers);

    // When a trigger made now would fire first; none for an invalid trigger.
    std::optional<foundation::Date> nextTriggerDate(const NotificationTrigger& trigger) const;
    const TimeZone& timeZone() const;

    // Delivers due requests from now on, on the main actor, for the rest of the centre's life;
    // one process delivers at a time (another running instance of the program keeps doing it).
    void startDelivering();
    // The "--deliver-reminder" run: delivers the pending request now, unless a running app
    // delivers it itself. Waits for the desktop to take it; false when there was nothing to do.
    bool deliverFromTimer(const std::string& identifier);

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace sys
