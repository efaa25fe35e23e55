#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/url.hpp"

namespace quimbel {

// The program's arguments: `quimbel [URL…]` or `quimbel --deliver-reminder IDENTIFIER`.
struct CommandLine {
    // The reminder a user timer starts the program to deliver.
    std::optional<std::string> reminderToDeliver;
    // URLs to open, in order.
    std::vector<foundation::URL> urls;
    // Arguments that are neither, escaped for the terminal (control bytes as \xHH).
    std::vector<std::string> ignored;
    // What makes the arguments unusable ("--deliver-reminder needs a reminder identifier"); the
    // program then starts nothing.
    std::optional<std::string> problem;
};

CommandLine readCommandLine(int argc, const char* const* argv);

}  // namespace quimbel
