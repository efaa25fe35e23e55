/*
 * Reads one environment variable, giving none when it is unset instead of an empty text.
 */
#include "foundation/process_info.hpp"

#include <cstdlib>

namespace foundation {

std::optional<std::string> ProcessInfo::environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace foundation
