#pragma once

// Helpers shared by the tests of the app's screens: the folder for rendered pictures, a locale
// for the length of a scope, pixel checks, and a gettext catalogue written by the test.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/locale.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/color.hpp"
#include "graphics/geometry.hpp"
#include "graphics/text.hpp"
#include "ui/view_node.hpp"
#include "ui_test_support.hpp"

namespace quimbel::testing {

// Pictures of the screens for a person to look at, under the build folder.
inline std::filesystem::path screensOutput() {
    const std::filesystem::path folder = QUIMBEL_SCREENS_OUTPUT;
    std::filesystem::create_directories(folder);
    return folder;
}

// Sets LC_ALL (unset when absent) and loads that language's catalogue; puts both back at the end.
class LocaleScope {
public:
    explicit LocaleScope(const std::optional<std::string>& locale,
                         const std::optional<std::filesystem::path>& catalogues = std::nullopt) {
        if (const char* previous = std::getenv("LC_ALL")) previous_ = previous;
        for (const char* variable : {"LC_MESSAGES", "LANG"}) {
            if (const char* value = std::getenv(variable)) others_[variable] = value;
            ::unsetenv(variable);
        }
        if (locale) {
            ::setenv("LC_ALL", locale->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
        foundation::Localization::setUp(catalogues);
    }
    ~LocaleScope() {
        if (previous_) {
            ::setenv("LC_ALL", previous_->c_str(), 1);
        } else {
            ::unsetenv("LC_ALL");
        }
        for (const auto& [variable, value] : others_) ::setenv(variable.c_str(), value.c_str(), 1);
        foundation::Localization::setUp();
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::optional<std::string> previous_;
    std::map<std::string, std::string> others_;
};

// Writes a compiled gettext catalogue (little-endian .mo) that translates `texts`.
inline void writeCatalogue(const std::filesystem::path& file, const std::map<std::string, std::string>& texts) {
    std::filesystem::create_directories(file.parent_path());
    const auto count = static_cast<std::uint32_t>(texts.size());
    const std::uint32_t originals = 28;
    const std::uint32_t translations = originals + 8 * count;
    std::uint32_t stringsAt = translations + 8 * count;
    std::vector<std::uint32_t> table;
    std::string strings;
    auto entry = [&](const std::string& text) {
        table.push_back(static_cast<std::uint32_t>(text.size()));
        table.push_back(stringsAt + static_cast<std::uint32_t>(strings.size()));
        strings += text;
        strings += '\0';
    };
    for (const auto& [english, _] : texts) entry(english);
    for (const auto& [_, translated] : texts) entry(translated);
    const std::uint32_t header[] = {0x950412de, 0, count, originals, translations, 0, 0};
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size() * 4));
    out << strings;
}

inline bool colorNear(const graphics::Color& a, const graphics::Color& b, double tolerance = 0.03) {
    return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
           std::abs(a.blue - b.blue) < tolerance && std::abs(a.alpha - b.alpha) < tolerance;
}

// The pixel at a point of the screen in a bitmap rendered at `scale`.
inline graphics::Color pixelAt(const graphics::Bitmap& bitmap, graphics::Point point, double scale) {
    return bitmap.pixel(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
}

// The text of a node laid out again in the frame it was given, to see how it was set.
inline graphics::TextLayout layoutOf(const ui::ViewNode& text) {
    return graphics::TextLayout(*text.text(), text.textStyle(), text.frame().size);
}

}  // namespace quimbel::testing
