#pragma once

#include <optional>
#include <string>

namespace foundation {

// Facts about the machine, replaceable in tests.
class SystemInfo {
public:
    // uname's machine field, as raw bytes (not necessarily valid UTF-8).
    static std::string machine();
    // The major number of VERSION_ID in /etc/os-release; the kernel's major number when absent.
    static long osMajorVersion();

    static void overrideForTesting(std::optional<std::string> machine, std::optional<long> osMajorVersion);
    static void resetForTesting();
};

}  // namespace foundation
