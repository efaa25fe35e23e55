/*
 * Draws the pink-to-blue diagonal gradient with two paw-print images, one at the top-leading
 * corner and one at the bottom-trailing corner. When geometry is given, each print takes the given
 * width at a fixed height and is lifted by a fixed offset. Without geometry, each print sits in a
 * frame as large as the stack, aligned to its corner.
 */
#include "emoji/emoji_browser_wallpaper_view.hpp"

#include "ui/color.hpp"
#include "ui/image.hpp"
#include "ui/stacks.hpp"

namespace quimbel {

namespace {

// Height of each paw print's frame when the width comes from geometry.
constexpr double pawFrameHeight = 552.22;

// The pink stop starts at 0.1 rather than 0, and the gradient ignores the safe area so it also
// fills under the bars.
ui::View gradient() {
    return ui::LinearGradient({{graphics::Color::rgb255(254, 72, 114), 0.1}, {graphics::Color::rgb255(82, 96, 250), 1.0}},
                              ui::UnitPoint::topLeading(), ui::UnitPoint::bottomTrailing())
        .ignoresSafeArea();
}

}  // namespace

ui::View EmojiBrowserWallpaperView::body() const {
    if (geometry) {
        const double width = geometry->size.width;
        return ui::ZStack({gradient(),
                           ui::Image("paw_bg_top").frame(width, pawFrameHeight, ui::Alignment::topLeading).offset(0, -50),
                           ui::Image("paw_bg_bottom")
                               .frame(width, pawFrameHeight, ui::Alignment::bottomTrailing)
                               .offset(0, -20)});
    }
    // Pinned by frames that take the whole stack, so a print as wide as the screen stays in its corner.
    const ui::FlexibleFrame wholeStack{.maxWidth = ui::infinity, .maxHeight = ui::infinity};
    auto pinnedTo = [wholeStack](ui::Alignment corner) {
        auto frame = wholeStack;
        frame.alignment = corner;
        return frame;
    };
    // Without geometry the bottom print is lifted 60 points, against 20 in the sized layout, and
    // the top print is not moved.
    return ui::ZStack({gradient(), ui::Image("paw_bg_top").frame(pinnedTo(ui::Alignment::topLeading)),
                       ui::Image("paw_bg_bottom").offset(0, -60).frame(pinnedTo(ui::Alignment::bottomTrailing))});
}

}  // namespace quimbel
