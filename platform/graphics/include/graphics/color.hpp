#pragma once

namespace graphics {

// An sRGB colour with straight (not premultiplied) components from 0 to 1.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    static Color rgb(double red, double green, double blue, double alpha = 1) { return {red, green, blue, alpha}; }
    // Components on the 0 to 255 scale, as the screens give them, and an opacity from 0 to 1.
    static Color rgb255(int red, int green, int blue, double opacity = 1) {
        return {red / 255.0, green / 255.0, blue / 255.0, opacity};
    }
    static Color white(double opacity = 1) { return {1, 1, 1, opacity}; }
    static Color black(double opacity = 1) { return {0, 0, 0, opacity}; }
    static Color clear() { return {0, 0, 0, 0}; }

    // The same colour with its alpha multiplied by `opacity`.
    Color withOpacity(double opacity) const { return {red, green, blue, alpha * opacity}; }
    bool isOpaque() const { return alpha >= 1; }

    bool operator==(const Color&) const = default;
};

}  // namespace graphics
