#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace clients {

// The parameters of an analytics event as the outside services take them: text keys to text,
// 64-bit integers or doubles.
using EventValue = std::variant<std::string, std::int64_t, double>;
using EventParameters = std::map<std::string, EventValue>;

}  // namespace clients
