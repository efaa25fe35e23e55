#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace foundation {

// Facts about the machine, replaceable in tests.
class SystemInfo {
public:
    // uname's machine field, as raw bytes (not necessarily valid UTF-8).
    static std::string machine();
    // The major number of VERSION_ID in /etc/os-release; the kernel's major number when absent.
    static long osMajorVersion();
    // The major number of VERSION_ID in the text of an os-release file, if it has one.
    static std::optional<long> osReleaseMajorVersion(std::string_view osRelease);

    static void overrideForTesting(std::optional<std::string> machine, std::optional<long> osMajorVersion);
    static void resetForTesting();
};

}  // namespace foundation
