#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace common {

// A parameter value: text, a 64-bit integer or a double.
using AnalyticsValue = std::variant<std::string, std::int64_t, double>;
using AnalyticsParams = std::map<std::string, AnalyticsValue>;

// An event as the facade and the adapters see it: a name, optional parameters and optional
// context (the screen it reports, the introduction step it reports).
struct AnalyticsEvent {
    struct Onboarding {
        std::string name;
        std::uint64_t order = 0;
        bool operator==(const Onboarding&) const = default;
    };

    std::string analyticsName;
    std::optional<AnalyticsParams> analyticsParams;
    std::optional<std::string> screen;
    std::optional<Onboarding> onboarding;

    bool operator==(const AnalyticsEvent&) const = default;
};

}  // namespace common
