/*
 * Both styles start from styled, which fixes the font, white colour, 70 % minimum scale, two lines
 * and centred alignment. The title also passes its text through displayTitle first and cuts at the
 * tail; the subtitle shows its text as given.
 */
#include "introduction/introduction_text_style.hpp"

#include "ui/text.hpp"
#include "views/display_title.hpp"

namespace quimbel {

namespace {

// Applied to both horizontal edges, so a text gets the container's width less 40 points.
constexpr double sideRoom = 20;
constexpr double minimumScale = 0.7;

ui::View styled(const std::string& text, const ui::Font& font) {
    return ui::Text(text)
        .font(font)
        .minimumScaleFactor(minimumScale)
        .foregroundStyle(graphics::Color::white())
        .lineLimit(2)
        .multilineTextAlignment(ui::TextAlignment::center);
}

}  // namespace

ui::View IntroductionTextStyle::title(const std::string& text) {
    return styled(displayTitle(text), ui::Font::custom("Airfool", 30))
        .truncationMode(ui::TruncationMode::tail)
        .padding(ui::Edges::horizontal(), sideRoom);
}

ui::View IntroductionTextStyle::subtitle(const std::string& text) {
    return styled(text, ui::Font::custom("MakiSans-Regular", 22)).padding(ui::Edges::horizontal(), sideRoom);
}

}  // namespace quimbel
