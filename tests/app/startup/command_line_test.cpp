/*
 * Runs readCommandLine on a table of argument lists and checks the reminder identifier, the URLs,
 * the ignored arguments and the problem text. A missing or empty identifier after
 * --deliver-reminder gives a problem, and then the other fields are not checked.
 */
#include "startup/command_line.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quimbel {
namespace {

TEST(CommandLineTest, ReadsURLsAndReminderAndRefusesAReminderWithoutIdentifier) {
    struct Case {
        std::vector<const char*> arguments;
        std::optional<std::string> reminder;
        std::vector<std::string> urls;
        std::vector<std::string> ignored;
        std::optional<std::string> problem;
    };
    // The same text is expected whether the flag is the last argument or is followed by an empty
    // string.
    const std::string missing = "--deliver-reminder needs a reminder identifier";
    const Case cases[] = {
        {{}, std::nullopt, {}, {}, std::nullopt},
        {{"--deliver-reminder", "pro.velmorin.quimbel.instant"}, "pro.velmorin.quimbel.instant", {}, {}, std::nullopt},
        {{"fb123://open?x=1", "https://example.org/a"}, std::nullopt, {"fb123://open?x=1", "https://example.org/a"}, {},
         std::nullopt},
        {{"--deliver-reminder"}, std::nullopt, {}, {}, missing},
        {{"https://example.org", "--deliver-reminder", ""}, std::nullopt, {"https://example.org"}, {}, missing},
        {{"--verbose", "no url", "x\x1b[2J\x07y"}, std::nullopt, {}, {"--verbose", "no url", "x\\x1b[2J\\x07y"},
         std::nullopt},
    };
    for (const auto& c : cases) {
        // The program name goes first, as in a real launch, so the table lists only the arguments
        // after it.
        std::vector<const char*> argv{"quimbel"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const CommandLine commandLine = readCommandLine(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(commandLine.problem, c.problem);
        if (c.problem) continue;
        EXPECT_EQ(commandLine.reminderToDeliver, c.reminder);
        std::vector<std::string> urls;
        // Compared as text through absoluteString, so each URL must come back as it was written.
        for (const auto& url : commandLine.urls) urls.push_back(url.absoluteString());
        EXPECT_EQ(urls, c.urls);
        EXPECT_EQ(commandLine.ignored, c.ignored);
    }
}

}  // namespace
}  // namespace quimbel
