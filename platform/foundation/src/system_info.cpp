/*
 * Reports the machine name and the major version of the operating system, each from an override
 * set for tests when one is present, otherwise from the system. The version comes from VERSION_ID
 * in the first os-release file that can be read, falling back to the leading number of the uname
 * release, and is 0 when neither yields one. The overrides live in one never-destroyed struct
 * behind its own mutex.
 */
#include "foundation/system_info.hpp"

#include <cctype>
#include <cstring>
#include <mutex>
#include <sys/utsname.h>
#include <system_error>

#include "file_io.hpp"

namespace foundation {

namespace {

struct Overrides {
    std::mutex mutex;
    std::optional<std::string> machine;
    std::optional<long> osMajorVersion;
};

Overrides& overrides() {
    // Never destroyed: other threads may still use it while the process exits.
    static Overrides& shared = *new Overrides();
    return shared;
}

// The leading decimal digits of a text ("12", "6.1.0-18-amd64" → 6).
std::optional<long> leadingNumber(std::string_view text) {
    long value = 0;
    std::size_t digits = 0;
    // At most nine digits, so the value always fits a long: "22.04" gives 22 and "abc" gives none.
    while (digits < text.size() && digits < 9 && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

std::optional<utsname> systemName() {
    utsname name{};
    if (::uname(&name) != 0) return std::nullopt;
    return name;
}

}  // namespace

std::optional<long> SystemInfo::osReleaseMajorVersion(std::string_view osRelease) {
    while (!osRelease.empty()) {
        auto end = osRelease.find('\n');
        std::string_view line = osRelease.substr(0, end);
        osRelease = end == std::string_view::npos ? std::string_view() : osRelease.substr(end + 1);
        if (!line.starts_with("VERSION_ID=")) continue;
        line.remove_prefix(std::strlen("VERSION_ID="));
        // One opening quote is dropped, so VERSION_ID="12" gives 12.
        if (!line.empty() && (line.front() == '"' || line.front() == '\'')) line.remove_prefix(1);
        return leadingNumber(line);
    }
    return std::nullopt;
}

std::string SystemInfo::machine() {
    {
        auto& shared = overrides();
        std::lock_guard lock(shared.mutex);
        if (shared.machine) return *shared.machine;
    }
    auto name = systemName();
    // Empty text when uname fails.
    if (!name) return {};
    // The length is bounded by the size of the array, in case the field fills it without a
    // terminator.
    return std::string(name->machine, ::strnlen(name->machine, sizeof name->machine));
}

long SystemInfo::osMajorVersion() {
    {
        auto& shared = overrides();
        std::lock_guard lock(shared.mutex);
        if (shared.osMajorVersion) return *shared.osMajorVersion;
    }
    std::error_code error;
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        if (auto contents = detail::readFile(file, error)) {
            if (auto major = osReleaseMajorVersion(*contents)) return *major;
            // A readable file without a usable VERSION_ID ends the search; the second file is
            // tried only when the first cannot be read.
            break;
        }
    }
    auto name = systemName();
    if (!name) return 0;
    return leadingNumber(std::string_view(name->release, ::strnlen(name->release, sizeof name->release))).value_or(0);
}

void SystemInfo::overrideForTesting(std::optional<std::string> machine, std::optional<long> osMajorVersion) {
    auto& shared = overrides();
    std::lock_guard lock(shared.mutex);
    shared.machine = std::move(machine);
    shared.osMajorVersion = osMajorVersion;
}

void SystemInfo::resetForTesting() { overrideForTesting(std::nullopt, std::nullopt); }

}  // namespace foundation
