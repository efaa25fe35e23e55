#pragma once

#include <string>
#include <utility>

namespace graphics {

enum class FontWeight {
    ultraLight = 100,
    thin = 200,
    light = 300,
    regular = 400,
    medium = 500,
    semibold = 600,
    bold = 700,
    heavy = 800,
    black = 900,
};

// A font by family name, size in points and weight. The family is a name the font registry
// knows: one of the app's fonts ("Airfool", "MakiSans-Regular") or an installed family;
// "sans-serif" is the system's user-interface font.
struct Font {
    std::string family;
    double size = 17;
    FontWeight weight = FontWeight::regular;

    static Font custom(std::string family, double size, FontWeight weight = FontWeight::regular) {
        return {std::move(family), size, weight};
    }
    // The system's user-interface font: fontconfig's default sans-serif.
    static Font system(double size, FontWeight weight = FontWeight::regular) {
        return {"sans-serif", size, weight};
    }
    Font withSize(double newSize) const { return {family, newSize, weight}; }

    bool operator==(const Font&) const = default;
};

}  // namespace graphics
