#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace foundation {

enum class LogLevel { debug, error };

// One argument of a printf-style log message, already reduced to a value the formatter knows.
struct LogArgument {
    std::variant<std::int64_t, std::uint64_t, double, std::string, bool> value;
};

// How a value becomes a log argument: numbers, Booleans and text stand for themselves; an
// exception gives its what(); anything with a description() member or a describe(x) found by
// argument-dependent lookup gives that text. "%@" and "%s" both take text.
template <typename T>
LogArgument toLogArgument(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return {value};
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        return {static_cast<std::int64_t>(value)};
    } else if constexpr (std::is_integral_v<U>) {
        return {static_cast<std::uint64_t>(value)};
    } else if constexpr (std::is_floating_point_v<U>) {
        return {static_cast<double>(value)};
    } else if constexpr (std::is_enum_v<U>) {
        return {static_cast<std::int64_t>(value)};
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
        return {std::string(std::string_view(value))};
    } else if constexpr (std::is_base_of_v<std::exception, U>) {
        return {std::string(value.what())};
    } else if constexpr (requires { { value.description() } -> std::convertible_to<std::string>; }) {
        return {std::string(value.description())};
    } else {
        return {std::string(describe(value))};
    }
}

inline LogArgument toLogArgument(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {std::string(e.what())};
    } catch (...) {
    }
    return {std::string("unknown error")};
}

// Formats a message with the system's printf-style placeholders: %s, %@, %d, %ld, %lld, %f
// (with flags, width and precision), %{bool}d ("true"/"false"), %{public}… and %%.
// A missing argument is written as "<missing>"; an unknown conversion stays as written.
std::string formatLogMessage(std::string_view format, const std::vector<LogArgument>& arguments);

struct LogLine {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;
};

// A named log, one per object: subsystem (the module) and category (the role). Error lines
// always go to standard error; debug lines only when QUIMBEL_LOG=debug. Installed captures see
// every line at both levels. Every message is written as escapedForLog makes it: control
// characters, bidirectional overrides, bytes that are not UTF-8 and the backslash as \xHH.
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    template <typename... Args>
    void debug(std::string_view format, const Args&... args) const {
        write(LogLevel::debug, format, {toLogArgument(args)...});
    }
    template <typename... Args>
    void error(std::string_view format, const Args&... args) const {
        write(LogLevel::error, format, {toLogArgument(args)...});
    }

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    static bool debugEnabled();

private:
    void write(LogLevel level, std::string_view format, std::vector<LogArgument> arguments) const;

    std::string subsystem_;
    std::string category_;
};

// Collects every log line written while it exists (tests read exact lines). Thread-safe.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    // The messages of one category (all categories when empty), in order.
    std::vector<std::string> messages(std::string_view category = {}) const;
    bool contains(std::string_view message) const;
    void clear();

private:
    friend class Logger;
    void append(const LogLine& line);

    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace foundation
