/*
 * Turns an onboarding event into a one-line text such as "screenAppeared(intro)": describe visits
 * the event's variant with Describer, which has one overload per event kind, and the kinds
 * carrying answers or a permission status format them through the two helpers above it.
 */
#include "zazizi/event.hpp"

namespace zazizi::onboarding {

namespace {

std::string statusText(sys::PermissionStatus status) {
    switch (status) {
        case sys::PermissionStatus::notDetermined: return "notDetermined";
        case sys::PermissionStatus::denied: return "denied";
        case sys::PermissionStatus::authorized: return "authorized";
    }
    // Reached only for a status value outside the three named cases, since the switch has no
    // default.
    return "unknown";
}

std::string answersText(const Answers& answers) {
    std::string text;
    for (const auto& [screen, answer] : answers) {
        // The separator goes before every pair but the first, so {a: x, b: y} gives "a: x, b: y"
        // and an empty map gives an empty string.
        if (!text.empty()) text += ", ";
        text += screen + ": " + answer;
    }
    return text;
}

struct Describer {
    std::string operator()(const Event::ScreenAppeared& event) const { return "screenAppeared(" + event.screen.id + ")"; }
    std::string operator()(const Event::ScreenFinished& event) const {
        // Without a payload, the answers part and its comma are left out.
        if (!event.payload) return "screenFinished(" + event.screen.id + ")";
        return "screenFinished(" + event.screen.id + ", " + answersText(*event.payload) + ")";
    }
    std::string operator()(const Event::NotificationsRequestResolved& event) const {
        return std::string("notificationsRequestResolved(") + (event.granted ? "true" : "false") + ")";
    }
    std::string operator()(const Event::TrackingRequestResolved& event) const {
        return "trackingRequestResolved(" + statusText(event.status) + ")";
    }
    std::string operator()(const Event::Finished& event) const { return "finished(" + answersText(event.answers) + ")"; }
    std::string operator()(const Event::ReviewRequested&) const { return "reviewRequested"; }
    std::string operator()(const Event::NotificationsPermissionRequested&) const {
        return "notificationsPermissionRequested";
    }
    std::string operator()(const Event::TrackingPermissionRequested&) const { return "trackingPermissionRequested"; }
};

}  // namespace

std::string describe(const Event& event) { return std::visit(Describer{}, event.value); }

}  // namespace zazizi::onboarding
