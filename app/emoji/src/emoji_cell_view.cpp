/*
 * Draws one grid card for an emoji: a lilac rounded rectangle with a white name bar along its
 * bottom, clipped to the rounded shape and edged with a white rim. The entry's icon image is drawn
 * over the card and lifted upward, with its asset name built from the entry's icon text.
 */
#include "emoji/emoji_cell_view.hpp"

#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"

namespace quimbel {

namespace {

constexpr double cardWidth = 101;
constexpr double cardHeight = 102;
constexpr double barHeight = 36;
constexpr double cornerRadius = 10;
constexpr double rimWidth = 3;
constexpr double iconSide = 88;
// Both layers share the bottom edge, and the icon is then lifted by this amount: an 88-point icon
// lifted 38 reaches 126 points above the bottom, 24 above the top of the 102-point card.
constexpr double iconLift = 38;

}  // namespace

ui::View EmojiCellView::body() const {
    const auto corners = graphics::CornerStyle::continuous;
    // The name keeps to one line, shrinking to 80% of its size before it is cut at the tail.
    const auto name = ui::Text(asset.name)
                          .font(ui::Font::custom("MakiSans-Regular", 15))
                          .foregroundStyle(graphics::Color::rgb255(29, 26, 32))
                          .lineLimit(1)
                          .minimumScaleFactor(0.8)
                          .truncationMode(ui::TruncationMode::tail);
    const auto card =
        ui::ZStack(ui::Alignment::bottom,
                   {ui::Rectangle().fill(graphics::Color::rgb255(204, 206, 255)).frame(cardWidth, cardHeight),
                    ui::ZStack({ui::Color::white(), name}).frame(cardWidth, barHeight)})
            .clipShape(ui::RoundedRectangle(cornerRadius, corners))
            .overlay(ui::RoundedRectangle(cornerRadius, corners).stroke(graphics::Color::white(), rimWidth));
    // For an icon text such as "cat", the image name is emoji_cat_icon.
    const auto icon = ui::Image("emoji_" + asset.icon + "_icon").resizable().frame(iconSide, iconSide).offset(0, -iconLift);
    return ui::ZStack(ui::Alignment::bottom, {card, icon});
}

}  // namespace quimbel
