#pragma once

// A private X server (Xvfb) for tests of real windows, and the server's picture of a window.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace ui::testing {

// Starts a program and waits for it to end; answers its exit status (-1 when it did not start
// or did not exit).
inline int runProgram(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server of its own, on the display number it chooses; name() is empty when none started.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::string& screenSize = "800x1000") {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::vector<std::string> arguments{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                           screenSize + "x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const bool started = posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) == 0;
        close(fds[1]);
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        while (started && poll(&wait, 1, 10000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    // The server's process; -1 when none started.
    pid_t pid() const { return pid_; }

    // Writes the server's picture of the window with that title (or of the whole screen for
    // "root") to a PNG file; false when it could not.
    bool screenshot(const std::string& window, const std::filesystem::path& file) const {
        return runProgram({"import", "-display", name_, "-window", window, "png:" + file.string()}) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};

}  // namespace ui::testing
