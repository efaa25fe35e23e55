#include "child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quimbel::testing {

namespace {

std::vector<char*> pointersTo(std::vector<std::string>& parts) {
    std::vector<char*> pointers;
    for (auto& part : parts) pointers.push_back(part.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string withoutTrailingNewlines(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& command, const std::vector<std::string>& settings,
                  ChildOutput output) {
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = settings;  // the first of two equal names wins
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    auto argv = pointersTo(arguments);
    auto envp = pointersTo(environment);

    ChildRun run;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        run.output = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    if (output == ChildOutput::everything) posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, count);
    ::close(pipe[0]);
    if (spawned != 0) {
        run.output = "cannot start " + command.front() + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

std::vector<std::string> UnprivilegedRunner::command(std::vector<std::string> command) const {
    command.insert(command.begin(), prefix.begin(), prefix.end());
    return command;
}

UnprivilegedRunner unprivilegedRunnerFor(const std::filesystem::path& program) {
    if (::geteuid() != 0) return {};
    UnprivilegedRunner runner;
    // Root keeps its capabilities across an exec as long as its bounding set holds them; with
    // that set and the inheritable one empty, the program starts with none.
    runner.prefix = {"/usr/bin/setpriv", "--inh-caps=-all", "--bounding-set=-all", "--"};
    // setpriv may be missing, or start the command with the capabilities it could not drop
    // (without CAP_SETPCAP it cannot shrink the bounding set), so the probe looks at what it got.
    const char* const probeScript =
        "grep -Eq '^CapEff:[[:space:]]+0+$' /proc/self/status ||"
        " { echo \"setpriv leaves them in effect ($(grep ^CapEff: /proc/self/status | tr -s '\\t ' ' '))\" >&2; exit 1; };"
        " test -x \"$1\" || exit 3";
    const ChildRun probe = runChild(runner.command({"/bin/sh", "-c", probeScript, "probe", program.string()}));
    if (probe.status == 0) return runner;
    runner.unavailable =
        probe.status == 3
            ? "root without capabilities cannot reach " + program.string() +
                  " (a folder on its way is closed to all but its owner, and root does not own it)"
            : "this process is root, and its capabilities cannot be dropped here: " +
                  withoutTrailingNewlines(probe.output);
    return runner;
}

}  // namespace quimbel::testing
