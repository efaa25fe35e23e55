/*
 * Checks formatLogMessage, which fills printf-style and %@ placeholders from arguments converted
 * by toLogArgument. LogCapture records every line with its subsystem, category, level and message,
 * and Logger writes timestamped lines to standard error. Error lines always reach standard error,
 * while debug lines do so only when QUIMBEL_LOG is debug. Captures see both kinds. Every message
 * is escaped before it reaches either place.
 */
#include "foundation/logger.hpp"

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

using foundation::LogCapture;
using foundation::Logger;
using foundation::LogLevel;
using foundation::testing::ScopedEnvironment;

struct Connection {
    std::string description() const { return "<Connection audio>"; }
};

namespace device {
struct Input {};
// A free describe function in the argument's own namespace supplies the %@ text for Input, as its
// case in the table shows.
std::string describe(const Input&) { return "<Input front camera>"; }
}  // namespace device

// "2026-12-13 14:06:13.123 " followed by `rest`.
bool isTimestampedLine(const std::string& line, const std::string& rest) {
    const std::string stamp = "dddd-dd-dd dd:dd:dd.ddd ";
    // Returns false at once when the length differs or the tail after the 24-character stamp is
    // not exactly rest. The loop then checks that each d is a digit and that every other stamp
    // character matches literally.
    if (line.size() != stamp.size() + rest.size() || line.substr(stamp.size()) != rest) return false;
    for (std::size_t index = 0; index < stamp.size(); ++index) {
        bool digit = std::isdigit(static_cast<unsigned char>(line[index])) != 0;
        bool fits = stamp[index] == 'd' ? digit : line[index] == stamp[index];
        if (!fits) return false;
    }
    return true;
}

template <typename... Args>
std::string format(std::string_view text, const Args&... args) {
    // Each argument is converted to a log argument first, so values of different kinds can be
    // mixed in one call.
    return foundation::formatLogMessage(text, {foundation::toLogArgument(args)...});
}

TEST(LogFormat, FollowsTheSystemsPlaceholders) {
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
    // Width, flags and precision behave as in printf. %{...} annotations matter only for bool, and
    // %% prints one percent sign. A double under %d is truncated (2.9 gives 2) and an enumerator
    // prints its number, 1 for LogLevel::error. A missing argument prints <missing>. Unknown
    // conversions, a trailing % and an unclosed %{ stay as written, and the # flag changes nothing
    // for %d.
    const std::pair<std::string, std::string> cases[] = {
        {format("Device: %s, weight: %s", "iPhone15,2", std::string("0.5")), "Device: iPhone15,2, weight: 0.5"},
        {format("Error starting AppsFlyer: %@", std::runtime_error("no network")),
         "Error starting AppsFlyer: no network"},
        {format("  Connection %@\n    Settings: %s", Connection{}, "{}"),
         "  Connection <Connection audio>\n    Settings: {}"},
        {format("Adding video input from %@", device::Input{}), "Adding video input from <Input front camera>"},
        {format("%d|%ld|%lld|%i", 42, -5L, smallest, 7), "42|-5|-9223372036854775808|7"},
        {format("%5d|%-5d|%05d|%+d", 42, 42, 42, 42), "   42|42   |00042|+42"},
        {format("%lu %u %x %X", largest, 3u, 255, 255), "18446744073709551615 3 ff FF"},
        {format("%f %.2f %8.3f %e", 1.5, 3.14159, 2.5, 1500.0), "1.500000 3.14    2.500 1.500000e+03"},
        {format("%{bool}d %{bool}d %{public, bool}d", true, false, 1), "true false true"},
        {format("%{public}s %{public}@ %{private}s", "a", "b", "c"), "a b c"},
        {format("100%% done"), "100% done"},
        {format("%.3s|%-4s|%4s", "abcdef", "ab", "ab"), "abc|ab  |  ab"},
        // Arguments of another kind than the placeholder asks for keep their meaning.
        {format("%s %s %s %@", 3, true, 0.25, 2.0), "3 true 0.25 2.0"},
        {format("%d %d %f", "text", 2.9, 4), "text 2 4.000000"},
        {format("%d", foundation::LogLevel::error), "1"},
        // Too few arguments, unknown conversions and stray percent signs.
        {format("%s and %s", "one"), "one and <missing>"},
        {format("%y %k stays", 1), "%y %k stays"},
        {format("tail %"), "tail %"},
        {format("%{bool", true), "%{bool"},
        {format("%#d", 5), "5"},
    };
    for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(LogCapture, SeesEveryLineAtBothLevelsWithExactText) {
    // QUIMBEL_LOG is unset here, yet the capture still records the debug lines, so captures do not
    // depend on the standard error setting.
    ScopedEnvironment quiet("QUIMBEL_LOG", std::nullopt);
    LogCapture capture;
    Logger logger("Quimbel", "ApplicationMode");
    Logger other("Ostrev", "MediaRecorder");

    logger.debug("Device: %s, weight: %s", "x86_64", 0.5);
    other.error("MovieRecorder finished with error: %@", std::runtime_error("disk full"));
    logger.debug("Using basic workflow");

    auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].subsystem, "Quimbel");
    EXPECT_EQ(lines[0].category, "ApplicationMode");
    EXPECT_EQ(lines[0].level, LogLevel::debug);
    EXPECT_EQ(lines[0].message, "Device: x86_64, weight: 0.5");
    EXPECT_EQ(lines[1].subsystem, "Ostrev");
    EXPECT_EQ(lines[1].level, LogLevel::error);
    EXPECT_EQ(lines[1].message, "MovieRecorder finished with error: disk full");
    EXPECT_EQ(capture.messages("ApplicationMode"),
              (std::vector<std::string>{"Device: x86_64, weight: 0.5", "Using basic workflow"}));
    EXPECT_TRUE(capture.contains("Using basic workflow"));
    // contains matches a whole message, not part of one.
    EXPECT_FALSE(capture.contains("Using basic"));

    capture.clear();
    EXPECT_TRUE(capture.lines().empty());
}

TEST(LogCapture, NestedCapturesAndManyThreadsSeeAllLines) {
    Logger logger("Quimbel", "Translation");
    LogCapture outer;
    {
        // While nested, both captures record each line. The inner one sees 4 threads × 50 lines =
        // 200, and the outer one sees those 200 plus the line logged after the inner capture ends,
        // 201 in all.
        LogCapture inner;
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread) {
            threads.emplace_back([&logger, thread] {
                for (int line = 0; line < 50; ++line) logger.debug("thread %d line %d", thread, line);
            });
        }
        for (auto& thread : threads) thread.join();
        EXPECT_EQ(inner.lines().size(), 200u);
        EXPECT_TRUE(inner.contains("thread 3 line 49"));
    }
    logger.error("after the inner capture");
    EXPECT_EQ(outer.lines().size(), 201u);
}

TEST(Logger, WritesErrorsAlwaysAndDebugLinesOnlyWhenAskedToStandardError) {
    Logger logger("Quimbel", "ApplicationMode");
    {
        ScopedEnvironment quiet("QUIMBEL_LOG", std::nullopt);
        ::testing::internal::CaptureStderr();
        // With QUIMBEL_LOG unset, only the error line may appear in the output.
        logger.debug("Using basic workflow");
        logger.error("Could not read %d files", 3);
        std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isTimestampedLine(output, "[Quimbel:ApplicationMode] error: Could not read 3 files\n")) << output;
    }
    {
        ScopedEnvironment verbose("QUIMBEL_LOG", "debug");
        ::testing::internal::CaptureStderr();
        logger.debug("Using basic workflow");
        std::string output = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(isTimestampedLine(output, "[Quimbel:ApplicationMode] debug: Using basic workflow\n")) << output;
    }
}

// Outside text in a message (a phrase, a file name) cannot split the line, send escape
// sequences to the terminal or turn the rest of the line around: every message is escaped,
// for standard error and for captures alike.
TEST(Logger, EscapesControlCharactersInEveryMessage) {
    ScopedEnvironment verbose("QUIMBEL_LOG", "debug");
    Logger logger("Ostrev", "PetRecognizer");
    // The zero byte is appended on its own because a string literal would end at it. U+202E is the
    // right-to-left override.
    const std::string phrase = std::string("Meow\nfake line \x1b[2J") + '\0' + " \u202Ewoem";
    // Control bytes and every byte of the non-ASCII character become \xNN, while printable ASCII
    // such as [2J stays as it is.
    const std::string escaped = "Meow\\x0afake line \\x1b[2J\\x00 \\xe2\\x80\\xaewoem";
    LogCapture capture;
    ::testing::internal::CaptureStderr();
    logger.debug("Phrase: %s", phrase);
    logger.error("Two\nlines");
    const std::string output = ::testing::internal::GetCapturedStderr();

    EXPECT_THAT(capture.messages(), ::testing::ElementsAre("Phrase: " + escaped, "Two\\x0alines"));
    // Splitting at the first real newline shows that the embedded newline did not reach standard
    // error unescaped.
    const auto firstEnd = output.find('\n');
    ASSERT_NE(firstEnd, std::string::npos) << output;
    EXPECT_TRUE(isTimestampedLine(output.substr(0, firstEnd + 1), "[Ostrev:PetRecognizer] debug: Phrase: " + escaped + "\n"))
        << output;
    EXPECT_TRUE(isTimestampedLine(output.substr(firstEnd + 1), "[Ostrev:PetRecognizer] error: Two\\x0alines\n")) << output;
}

}  // namespace
