#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zazizi::onboarding {

// Where an advance goes: a number of screens forward from the current one, or the screen with
// an id.
struct AdvanceDestination {
    struct BySteps {
        std::int64_t steps = 1;
        bool operator==(const BySteps&) const = default;
    };
    struct ToID {
        std::string id;
        bool operator==(const ToID&) const = default;
    };

    static AdvanceDestination by(std::int64_t steps) { return {BySteps{steps}}; }
    static AdvanceDestination to(std::string id) { return {ToID{std::move(id)}}; }

    std::variant<BySteps, ToID> value;
    bool operator==(const AdvanceDestination&) const = default;
};

}  // namespace zazizi::onboarding
