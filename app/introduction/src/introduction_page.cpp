/*
 * Lays out one introduction page: a full-screen gradient under a centred column of picture, a
 * fixed gap, the title and subtitle, and room reserved for the button.
 */
#include "introduction/introduction_page.hpp"

#include "introduction/introduction_text_style.hpp"
#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

namespace {

constexpr double roomBelowPicture = 32;
constexpr double titleSpacing = 16;
constexpr double roomForButton = 79.26;

}  // namespace

ui::View IntroductionPage::body() const {
    const auto picture = ui::Image(this->picture).background(ui::Image("background_rays"));
    const auto texts = ui::VStack({.alignment = ui::HorizontalAlignment::center, .spacing = titleSpacing},
                                  {IntroductionTextStyle::title(title), IntroductionTextStyle::subtitle(subtitle)});
    // The two flexible spacers around the texts share the leftover height equally. This centres
    // the title block between the 32-point gap below the picture and the 79.26 points kept free
    // for the button.
    const auto column = ui::VStack({.alignment = ui::HorizontalAlignment::center},
                                   {picture, ui::Spacer().frame(std::nullopt, roomBelowPicture), ui::Spacer(), texts,
                                    ui::Spacer(), ui::Spacer().frame(std::nullopt, roomForButton)});
    // Only the gradient ignores the safe area; the column stays inside it, aligned to the top.
    return ui::ZStack(ui::Alignment::top, {ui::LinearGradient(gradient).ignoresSafeArea(), column});
}

}  // namespace quimbel
