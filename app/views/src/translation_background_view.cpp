/*
 * Fills the screen, past its safe area, with an elliptical gradient centered in the view that runs
 * from the first color at its center to the second at half its radius fraction.
 */
#include "views/translation_background_view.hpp"

#include "ui/color.hpp"

namespace quimbel {

ui::View TranslationBackgroundView::body() const {
    graphics::EllipticalGradient gradient;
    gradient.stops = {{graphics::Color::rgb255(252, 133, 135), 0}, {graphics::Color::rgb255(129, 88, 243), 1}};
    gradient.center = graphics::UnitPoint::center();
    gradient.startRadiusFraction = 0;
    gradient.endRadiusFraction = 0.5;
    return ui::EllipticalGradient(gradient).ignoresSafeArea();
}

}  // namespace quimbel
