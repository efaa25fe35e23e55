#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace foundation {

// The user's locale, read from LC_ALL, then LC_MESSAGES, then LANG (the first one set and
// non-empty). "ru_RU.UTF-8" has the language code "ru"; "C" and "POSIX" have none.
struct Locale {
    std::string identifier;                  // "ru_RU", "en_US", "C"
    std::optional<std::string> languageCode;  // "ru", "en"

    static Locale current();
    static Locale fromIdentifier(const std::string& posixName);
};

// A catalogue file larger than this, or one whose strings add up to more (entries may share a
// string), is damaged: the texts stay in English.
inline constexpr std::size_t kMaximumMessageCatalogueBytes = 4 << 20;
inline constexpr std::size_t kMaximumMessageCatalogueTextBytes = 16 << 20;

// Screen texts. The English text is the key (msgid); a gettext catalogue
// "<locale dir>/<language>/LC_MESSAGES/quimbel.mo" translates it for the current locale's
// language. The catalogue is read by this layer itself, so no system locale needs to exist.
class Localization {
public:
    // Loads the catalogue of the current locale's language from the bundle's "locale" folder
    // (or the given folder). Safe to call again, e.g. after a test changes the locale.
    static void setUp(const std::optional<std::filesystem::path>& localeDirectory = std::nullopt);
    // The translation of an English text, or the text itself.
    static std::string localized(const std::string& english);
};

// Short form used by screens.
inline std::string localized(const std::string& english) { return Localization::localized(english); }

}  // namespace foundation
