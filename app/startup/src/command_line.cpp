/*
 * Sorts each argument after the program name into a reminder identifier, a URL to open, or an
 * ignored text.
 */
#include "startup/command_line.hpp"

#include <string_view>

#include "foundation/text.hpp"

namespace quimbel {

CommandLine readCommandLine(int argc, const char* const* argv) {
    CommandLine commandLine;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--deliver-reminder") {
            // A missing or empty identifier returns at once and drops any URLs already collected;
            // a repeated flag keeps the last identifier.
            if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
                commandLine.problem = "--deliver-reminder needs a reminder identifier";
                return commandLine;
            }
            commandLine.reminderToDeliver = argv[++i];
        } else if (auto url = foundation::URL::parse(argument); url && !argument.starts_with("-")) {
            commandLine.urls.push_back(*url);
        } else {
            commandLine.ignored.push_back(foundation::escapedForLog(argument));
        }
    }
    return commandLine;
}

}  // namespace quimbel
