#pragma once

#include <optional>
#include <string_view>

namespace quimbel {

// Which toolbar button opened the settings sheet; its text is the "origin" of every settings event.
enum class SettingsOrigin { emojiBarButton, translatorBarButton };

// "emoji_bar_button" or "translation_bar_button".
std::string_view rawValue(SettingsOrigin origin);
// The origin of exactly one of those two texts; none for any other.
std::optional<SettingsOrigin> settingsOrigin(std::string_view rawValue);

}  // namespace quimbel
