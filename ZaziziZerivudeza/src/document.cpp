/*
 * Maps the three actions to their written names and back.
 */
#include "zazizi/document.hpp"

namespace zazizi::onboarding {

std::string_view actionText(Action action) {
    switch (action) {
        case Action::tracking: return "tracking";
        case Action::notifications: return "notifications";
        case Action::rating: return "rating";
    }
    // Reached only for a value outside the three enumerators.
    return "";
}

std::optional<Action> actionNamed(std::string_view text) {
    // Goes through actionText, so both directions stay in step.
    for (const Action action : {Action::tracking, Action::notifications, Action::rating}) {
        if (actionText(action) == text) return action;
    }
    return std::nullopt;
}

}  // namespace zazizi::onboarding
