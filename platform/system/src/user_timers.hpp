#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/property_list.hpp"
#include "sys/calendar.hpp"
#include "sys/user_notifications.hpp"

namespace sys::detail {

// The transient systemd user timer of one pending request, and the commands that install and
// remove it. Each command is an argument vector, run without a shell.
struct UserTimerCommands {
    // "quimbel-reminder-<identifier>", with every byte outside [A-Za-z0-9_.] written as "\xNN".
    static std::string unitName(std::string_view identifier);
    // The OnCalendar= expression: a repeating calendar trigger as a weekly or daily pattern in
    // the zone ("Sat *-*-* 11:30:00 Europe/Berlin"); any other trigger as its next firing in UTC
    // ("2024-03-30 10:30:00 UTC"). None when it never fires.
    static std::optional<std::string> calendarExpression(const NotificationTrigger& trigger,
                                                         std::optional<foundation::Date> nextFiring,
                                                         const TimeZone& zone);

    static std::vector<std::string> install(std::string_view identifier, const std::string& calendarExpression,
                                            const std::filesystem::path& executable,
                                            const std::filesystem::path& dataDirectory,
                                            const std::filesystem::path& resourceDirectory);
    static std::vector<std::string> remove(std::string_view identifier);
};

// Runs the timer commands one after another on a worker, where a user systemd instance runs.
class UserTimers {
public:
    // None when there is no user systemd instance ($XDG_RUNTIME_DIR/systemd/private).
    static std::unique_ptr<UserTimers> detect();
    UserTimers();
    ~UserTimers();

    void run(std::vector<std::vector<std::string>> commands);

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
};

}  // namespace sys::detail
