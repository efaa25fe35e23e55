/*
 * Formats printf-style log messages from typed arguments and writes them to registered captures
 * and to standard error. formatLogMessage walks the format. readPlaceholder turns each placeholder
 * into a directive and a conversion character, and formatArgument chooses a fmt::sprintf call from
 * the argument's actual type, falling back to its text. Logger::write escapes the formatted
 * message and hands the line to every LogCapture in the shared registry. It then prints errors
 * always and debug lines only when QUIMBEL_LOG is debug. A LogCapture registers itself on
 * construction and leaves on destruction, so it receives lines only while it exists.
 */
#include "foundation/logger.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include <fmt/printf.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "foundation/formatting.hpp"
#include "foundation/process_info.hpp"
#include "foundation/text.hpp"

namespace foundation {

namespace {

// ---- formatting -----------------------------------------------------------------------

enum class Conversion { text, signedInteger, unsignedInteger, real, unknown };

// Maps a conversion character to the kind of argument it asks for; '@' is read as text, like 's'.
// Any other character is unknown and makes readPlaceholder reject the placeholder.
Conversion conversionOf(char c) {
    switch (c) {
    case 's':
    case '@':
        return Conversion::text;
    case 'd':
    case 'i':
        return Conversion::signedInteger;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        return Conversion::unsignedInteger;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        return Conversion::real;
    default:
        return Conversion::unknown;
    }
}

// Decides a %{bool} placeholder. Text is false when empty, "0" or "false", and any other
// alternative is false when it equals its value-initialized default, such as 0, 0.0 or false.
bool isTruthy(const LogArgument& argument) {
    return std::visit(
        [](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return !value.empty() && value != "0" && value != "false";
            } else {
                return value != T{};
            }
        },
        argument.value);
}

// The plain text of an argument, used whenever a placeholder cannot format the argument's type: a
// bool becomes true or false, a double goes through doubleText, and integers become their decimal
// digits.
std::string textOf(const LogArgument& argument) {
    return std::visit(
        [](const auto& value) -> std::string {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<T, bool>) {
                return value ? "true" : "false";
            } else if constexpr (std::is_same_v<T, double>) {
                return doubleText(value);
            } else {
                return std::to_string(value);
            }
        },
        argument.value);
}

// One placeholder: "%", optional annotations in braces, flags, width, precision, length and
// the conversion character.
struct Placeholder {
    std::string directive;  // "%" with the flags, width and precision, for fmt::sprintf
    char conversion = 's';
    bool asBoolean = false;  // "%{bool}d"
    std::size_t end = 0;     // the index after the placeholder
};

bool isOneOf(char c, std::string_view set) { return set.find(c) != std::string_view::npos; }

// Reads the placeholder whose "%" is at `start`; nothing when it is not one this formatter knows.
std::optional<Placeholder> readPlaceholder(std::string_view format, std::size_t start) {
    // end starts just past the '%' and is advanced in place through the index reference, so on
    // success it marks the first character after the conversion.
    Placeholder placeholder{"%", 's', false, start + 1};
    std::size_t& index = placeholder.end;
    auto take = [&](std::string_view set) {
        while (index < format.size() && isOneOf(format[index], set)) placeholder.directive += format[index++];
    };

    // Privacy and type annotations: "%{public}s", "%{bool}d", "%{public, bool}d".
    while (index < format.size() && format[index] == '{') {
        // A '{' without a closing brace means the text is not a placeholder at all.
        auto close = format.find('}', index);
        if (close == std::string_view::npos) return std::nullopt;
        std::string_view annotations = format.substr(index + 1, close - index - 1);
        while (!annotations.empty()) {
            auto comma = annotations.find(',');
            std::string_view word = annotations.substr(0, comma);
            while (word.starts_with(' ')) word.remove_prefix(1);
            while (word.ends_with(' ')) word.remove_suffix(1);
            // Words other than bool, such as public, are accepted and ignored.
            if (word == "bool") placeholder.asBoolean = true;
            annotations = comma == std::string_view::npos ? std::string_view() : annotations.substr(comma + 1);
        }
        index = close + 1;
    }
    // Flags are taken first, then width digits, in that order only. A flag after the width, as in
    // "%5-d", is then seen where the conversion should be and rejects the placeholder.
    take("-+ #0");
    take("0123456789");
    if (index < format.size() && format[index] == '.') {
        placeholder.directive += format[index++];
        take("0123456789");
    }
    // Length modifiers are not needed: every argument carries its own type.
    while (index < format.size() && isOneOf(format[index], "hlqLjzt")) ++index;
    // For example "%.2lf" gives directive "%.2" and conversion 'f', while "%k", or a format that
    // ends right after the '%', gives nothing.
    if (index >= format.size() || conversionOf(format[index]) == Conversion::unknown) return std::nullopt;
    placeholder.conversion = format[index++];
    return placeholder;
}

// A placeholder applied to one argument. An argument of another kind than the conversion asks
// for is converted the way a reader expects (text stays text, a number becomes its digits).
std::string formatArgument(const Placeholder& placeholder, const LogArgument& argument) {
    const std::string& directive = placeholder.directive;
    const char conversion = placeholder.conversion;
    // The bool annotation ignores the conversion and prints a word with %s, keeping the width:
    // "%{bool}5d" with 1 gives " true".
    if (placeholder.asBoolean) return fmt::sprintf(directive + "s", isTruthy(argument) ? "true" : "false");
    const auto& value = argument.value;
    switch (conversionOf(conversion)) {
    case Conversion::signedInteger:
        if (auto* number = std::get_if<std::int64_t>(&value)) return fmt::sprintf(directive + "d", *number);
        // An unsigned value under a signed conversion prints with %u, so its digits are never
        // reinterpreted as negative.
        if (auto* number = std::get_if<std::uint64_t>(&value)) return fmt::sprintf(directive + "u", *number);
        if (auto* flag = std::get_if<bool>(&value)) return fmt::sprintf(directive + "d", *flag ? 1 : 0);
        // A double is truncated toward zero only when its magnitude is below 2^63, so the cast
        // stays in int64 range: 3.9 prints 3. NaN and larger values fail the test and print as
        // text.
        if (auto* real = std::get_if<double>(&value); real && std::abs(*real) < 0x1p63) {
            return fmt::sprintf(directive + "d", static_cast<std::int64_t>(*real));
        }
        break;
    case Conversion::unsignedInteger:
        if (auto* number = std::get_if<std::int64_t>(&value)) {
            // A negative int64 converts modulo 2^64, so -1 under %x prints ffffffffffffffff.
            return fmt::sprintf(directive + conversion, static_cast<std::uint64_t>(*number));
        }
        if (auto* number = std::get_if<std::uint64_t>(&value)) return fmt::sprintf(directive + conversion, *number);
        if (auto* flag = std::get_if<bool>(&value)) return fmt::sprintf(directive + conversion, *flag ? 1u : 0u);
        // Doubles and text under an unsigned conversion reach the text fallback below.
        break;
    case Conversion::real:
        if (auto* real = std::get_if<double>(&value)) return fmt::sprintf(directive + conversion, *real);
        if (auto* number = std::get_if<std::int64_t>(&value)) {
            return fmt::sprintf(directive + conversion, static_cast<double>(*number));
        }
        if (auto* number = std::get_if<std::uint64_t>(&value)) {
            return fmt::sprintf(directive + conversion, static_cast<double>(*number));
        }
        break;
    case Conversion::text:
    case Conversion::unknown:
        break;
    }
    // Fallback: the argument's text under the same flags, width and precision with %s. Precision
    // then truncates: "%.3d" with "abcdef" gives "abc".
    return fmt::sprintf(directive + "s", textOf(argument));
}

// ---- output ----------------------------------------------------------------------------

struct CaptureRegistry {
    std::mutex mutex;
    std::vector<LogCapture*> captures;
};

CaptureRegistry& captureRegistry() {
    static auto* registry = new CaptureRegistry;  // kept until exit: loggers may write during teardown
    return *registry;
}

spdlog::logger& standardError() {
    static auto* logger = [] {
        // The sink's level is trace and it flushes on every line, because choosing which lines to
        // print is done in Logger::write.
        auto* made = new spdlog::logger("quimbel", std::make_shared<spdlog::sinks::stderr_sink_mt>());
        made->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
        made->set_level(spdlog::level::trace);
        made->flush_on(spdlog::level::trace);
        return made;
    }();
    return *logger;
}

// Any level other than debug is named error.
const char* levelName(LogLevel level) { return level == LogLevel::debug ? "debug" : "error"; }

}  // namespace

// Arguments are used left to right, one for each recognized placeholder: "%d of %d" with the
// single argument 3 gives "3 of <missing>". Extra arguments are ignored, and "%%" gives one
// percent sign.
std::string formatLogMessage(std::string_view format, const std::vector<LogArgument>& arguments) {
    std::string message;
    std::size_t nextArgument = 0;
    std::size_t index = 0;
    while (index < format.size()) {
        if (format[index] != '%') {
            message += format[index++];
            continue;
        }
        if (format.substr(index, 2) == "%%") {
            message += '%';
            index += 2;
            continue;
        }
        auto placeholder = readPlaceholder(format, index);
        if (!placeholder) {
            // Not a placeholder this formatter knows: the text stays as written, no argument used.
            message += format[index++];
            continue;
        }
        index = placeholder->end;
        if (nextArgument >= arguments.size()) {
            message += "<missing>";
            continue;
        }
        const auto& argument = arguments[nextArgument++];
        try {
            message += formatArgument(*placeholder, argument);
        } catch (const fmt::format_error&) {
            message += textOf(argument);  // a flag the conversion does not take
        }
    }
    return message;
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

// Read on every call, so a change to QUIMBEL_LOG takes effect on the next line. Only the exact
// value debug turns debug output on.
bool Logger::debugEnabled() { return ProcessInfo::environment("QUIMBEL_LOG") == "debug"; }

void Logger::write(LogLevel level, std::string_view format, std::vector<LogArgument> arguments) const {
    // Arguments carry outside text (phrases, file names, errors): a line break or an escape
    // sequence in one must neither split the line nor reach the terminal. The whole message is
    // escaped, so a log line is always one line.
    LogLine line{subsystem_, category_, level, escapedForLog(formatLogMessage(format, arguments))};
    {
        auto& registry = captureRegistry();
        std::lock_guard lock(registry.mutex);
        // Every capture gets every line of either level, whether or not it is printed. Appending
        // under the registry lock means a capture's destructor waits until this loop is done.
        for (auto* capture : registry.captures) capture->append(line);
    }
    if (level == LogLevel::error || debugEnabled()) {
        // Every line goes out at spdlog's info level; the real level appears in the text as debug
        // or error.
        standardError().info("[{}:{}] {}: {}", line.subsystem, line.category, levelName(level), line.message);
    }
}

LogCapture::LogCapture() {
    auto& registry = captureRegistry();
    std::lock_guard lock(registry.mutex);
    // The capture receives lines written from any thread from this point on.
    registry.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& registry = captureRegistry();
    std::lock_guard lock(registry.mutex);
    // Leaving the registry under its lock means no write can reach this capture once it is
    // destroyed.
    std::erase(registry.captures, this);
}

void LogCapture::append(const LogLine& line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

// An empty category selects the lines of every category.
std::vector<std::string> LogCapture::messages(std::string_view category) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> messages;
    for (const auto& line : lines_) {
        if (category.empty() || line.category == category) messages.push_back(line.message);
    }
    return messages;
}

// Compares the whole escaped message for equality, not a substring.
bool LogCapture::contains(std::string_view message) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& line) { return line.message == message; });
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace foundation
