/*
 * Converts each settings origin to its raw text and back again; settingsOrigin(rawValue(o)) gives
 * o for both origins, and any other text, including one in a different letter case, gives none.
 */
#include "events/settings_origin.hpp"

namespace quimbel {

std::string_view rawValue(SettingsOrigin origin) {
    switch (origin) {
        case SettingsOrigin::emojiBarButton: return "emoji_bar_button";
        case SettingsOrigin::translatorBarButton: return "translation_bar_button";
    }
    return {};
}

std::optional<SettingsOrigin> settingsOrigin(std::string_view rawValue) {
    if (rawValue == "emoji_bar_button") return SettingsOrigin::emojiBarButton;
    if (rawValue == "translation_bar_button") return SettingsOrigin::translatorBarButton;
    return std::nullopt;
}

}  // namespace quimbel
