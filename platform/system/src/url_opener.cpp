/*
 * Opens a URL with the desktop's default handler by spawning xdg-open, and only for the http,
 * https, mailto and file schemes. The child is started without a shell and reaped on a detached
 * thread.
 */
#include "sys/url_opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "foundation/logger.hpp"

extern char** environ;

namespace sys {

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "URLOpener");
    return logger;
}

bool isOpenable(const foundation::URL& url) {
    const std::string& scheme = url.scheme();
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "file";
}

}  // namespace

bool openURL(const foundation::URL& url) {
    if (!isOpenable(url)) {
        log().error("Not opening a URL with the scheme \"%s\"", url.scheme());
        return false;
    }
    std::string program = "xdg-open";
    std::string argument = url.absoluteString();
    // posix_spawnp takes mutable char pointers, so both strings are locals that outlive the spawn
    // call; the trailing null ends the argument list.
    std::array<char*, 3> argv{program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // The program is looked up on PATH, and the failure comes back as an error number rather than
    // through errno.
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        log().error("Could not start %s: %s", program, std::strerror(error));
        return false;
    }
    // The opener is reaped when it ends, without holding up the caller.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    log().debug("Opening %s", url.absoluteString());
    return true;
}

}  // namespace sys
