#pragma once

// Running a program as a child of the test, and running it so that file permissions hold for it
// even when the tests run as root.

#include <filesystem>
#include <string>
#include <vector>

namespace quimbel::testing {

struct ChildRun {
    // The exit status; 128 + the signal's number when a signal ended the child; -1 when it could
    // not be started.
    int status = -1;
    // What the child wrote to its standard error (and to its standard output, when asked for).
    std::string output;
};

enum class ChildOutput { errorsOnly, everything };

// Runs `command` (its first element is the program's path) with this process's environment plus
// `settings` ("NAME=value", taking precedence over the inherited ones) and waits for it.
ChildRun runChild(const std::vector<std::string>& command, const std::vector<std::string>& settings = {},
                  ChildOutput output = ChildOutput::errorsOnly);

// How to run a program that must meet the file permissions an ordinary user meets. A process
// without privileges runs the program as it is. Root runs it as root without any capability: it
// still owns what it owns (the checkout and its build among them), but a folder's mode holds for
// it, as for any user.
struct UnprivilegedRunner {
    std::vector<std::string> prefix;  // put in front of the command
    std::string unavailable;          // why there is no such way here; empty when there is one

    bool available() const { return unavailable.empty(); }
    std::vector<std::string> command(std::vector<std::string> command) const;
};

// The runner for `program`, checked by running a probe through it: the probe must start without
// privileges and reach `program`.
UnprivilegedRunner unprivilegedRunnerFor(const std::filesystem::path& program);

}  // namespace quimbel::testing
