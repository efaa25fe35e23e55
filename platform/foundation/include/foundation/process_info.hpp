#pragma once

#include <optional>
#include <string>

namespace foundation {

class ProcessInfo {
public:
    // The value of an environment variable; empty when unset.
    static std::optional<std::string> environment(const std::string& name);
};

}  // namespace foundation
