/*
 * Builds and runs the commands for one transient systemd user timer per pending request: the unit
 * name from the identifier, the OnCalendar expression from the trigger, a systemd-run install and
 * a systemctl stop. UserTimers::detect returns a runner only where a user systemd instance exists.
 * Batches passed to run execute one command at a time, in order, on a strand of the shared pool,
 * with output discarded.
 */
#include "user_timers.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <asio/post.hpp>
#include <asio/strand.hpp>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"

extern char** environ;

namespace sys::detail {

namespace {

// Index 0 is unused; indices 1 to 7 give Sun to Sat.
constexpr std::array<const char*, 8> kWeekdayNames = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string twoDigits(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// An unset field is "*" when a finer field is set and "00" otherwise. Minute 15 alone gives
// "*:15:00", and weekday alone gives "00:00:00".
std::string field(std::optional<int> value, bool finerFieldSet) {
    if (value) return twoDigits(*value);
    return finerFieldSet ? "*" : "00";
}

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Notifications");
    return logger;
}

// Runs one command and waits for it; its output goes nowhere.
int runCommand(const std::vector<std::string>& command) {
    // The argument strings live in command for the whole call, so their pointers stay valid until
    // the spawn returns.
    std::vector<char*> argv;
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdout and stderr go to /dev/null in the child only.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Returns the exit status, or -1 when the spawn failed or the child did not exit normally,
    // such as when killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string UserTimerCommands::unitName(std::string_view identifier) {
    std::string name = "quimbel-reminder-";
    // Bytes outside letters, digits, underscore and dot are written as \x and two hex digits: "a
    // b" becomes "a\x20b" after the prefix.
    for (unsigned char c : identifier) {
        if (std::isalnum(c) || c == '_' || c == '.') {
            name += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            name += escaped;
        }
    }
    return name;
}

std::optional<std::string> UserTimerCommands::calendarExpression(const NotificationTrigger& trigger,
                                                                 std::optional<foundation::Date> nextFiring,
                                                                 const TimeZone& zone) {
    // Only a repeating calendar trigger becomes a pattern. Hour 9 and minute 30 give "*-*-*
    // 09:30:00" followed by the zone identifier.
    if (const auto* calendar = std::get_if<CalendarTrigger>(&trigger); calendar && calendar->repeats) {
        const auto& components = calendar->components;
        if (!components.isValid()) return std::nullopt;
        std::string expression;
        if (components.weekday) expression = std::string(kWeekdayNames[*components.weekday]) + " ";
        expression += "*-*-* " + field(components.hour, components.minute || components.second) + ":" +
                      field(components.minute, components.second.has_value()) + ":" +
                      twoDigits(components.second.value_or(0));
        return expression + " " + zone.identifier();
    }
    // Every other trigger is fixed to its next firing in UTC: the text from its last space on is
    // cut off and " UTC" is appended.
    if (!nextFiring) return std::nullopt;
    const std::string text = dateTimeText(*nextFiring, *TimeZone::named("UTC"));
    return text.substr(0, text.rfind(' ')) + " UTC";
}

std::vector<std::string> UserTimerCommands::install(std::string_view identifier, const std::string& calendarExpression,
                                                    const std::filesystem::path& executable,
                                                    const std::filesystem::path& dataDirectory,
                                                    const std::filesystem::path& resourceDirectory) {
    // The unit name is the fifth argument, which run's error message relies on.
    return {"systemd-run",
            "--user",
            "--quiet",
            "--collect",
            "--unit=" + unitName(identifier),
            "--on-calendar=" + calendarExpression,
            "--timer-property=AccuracySec=1s",
            "--setenv=QUIMBEL_HOME=" + dataDirectory.string(),
            "--setenv=QUIMBEL_RESOURCES=" + resourceDirectory.string(),
            "--",
            executable.string(),
            "--deliver-reminder",
            std::string(identifier)};
}

std::vector<std::string> UserTimerCommands::remove(std::string_view identifier) {
    return {"systemctl", "--user", "stop", unitName(identifier) + ".timer"};
}

struct UserTimers::Worker {
    // A strand keeps batches from overlapping even though the pool has several threads.
    asio::strand<asio::thread_pool::executor_type> strand{concurrency::sharedPool().get_executor()};
};

std::unique_ptr<UserTimers> UserTimers::detect() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset or empty runtime directory means there is no user instance to reach.
    if (runtime == nullptr || *runtime == '\0') return nullptr;
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::path(runtime) / "systemd" / "private", error)) return nullptr;
    return std::make_unique<UserTimers>();
}

UserTimers::UserTimers() : worker_(std::make_shared<Worker>()) {}

UserTimers::~UserTimers() = default;

void UserTimers::run(std::vector<std::vector<std::string>> commands) {
    // Capturing worker keeps the strand alive even if the UserTimers object is destroyed before
    // the batch runs.
    asio::post(worker_->strand, [worker = worker_, commands = std::move(commands)] {
        for (const auto& command : commands) {
            // Only install failures are logged; stop failures, such as for a timer that no longer
            // exists, are ignored. substr(7) drops the "--unit=" prefix.
            if (const int status = runCommand(command); status != 0 && command.front() == "systemd-run") {
                log().error("Could not install the user timer %s (status %d)", command[4].substr(7), status);
            }
        }
    });
}

}  // namespace sys::detail
