/*
 * Builds the full-screen waiting screen for a running translation: a glow with faint rays, a title
 * held at the top, and a centred card showing an avatar, a looping waveform and a "processing…"
 * line under a ribbon. The `locked` flag picks the wording: "Simulator" and "Simulation" when set,
 * "Translator" and "Translation" otherwise. TranslationInProgressCover reads that flag from
 * AppAccess::locked() each time its body is computed and passes it to the view.
 */
#include "translator/translation_in_progress_view.hpp"

#include "app/app_access.hpp"
#include "foundation/locale.hpp"
#include "popup_style.hpp"
#include "ui/color.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/image.hpp"
#include "ui/lottie_view.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/display_title.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {

using namespace translator_style;

namespace {

// The GeometryReader hands the rays image the exact size offered, so scaledToFill crops the image
// to the screen and the image's own size never sets the size of the stack.
ui::View background() {
    return ui::GeometryReader([](const ui::GeometryProxy& proxy) {
        return ui::ZStack({ui::View(TranslationBackgroundView{}),
                           ui::Image("background_rays")
                               .resizable()
                               .scaledToFill()
                               .opacity(0.5)
                               .frame(proxy.size.width, proxy.size.height)});
    });
}

// All layers align at the top, and the plate (272 high) is taller than the white rim (266.79) and
// the gradient face (260.79), so the lavender plate shows as a band below the frame.
ui::View card(bool locked) {
    const auto backPlate = roundedCard()
                               .fill(graphics::Color::rgb255(221, 207, 255))
                               .frame(290, 272)
                               .shadow(graphics::Color::black(0.15), 0, 0, 4);
    const auto frame = ui::ZStack({roundedCard().fill(graphics::Color::white()).frame(290, 266.79),
                                   roundedCard().fill(frameGradient()).frame(284, 260.79)});
    const auto processing = ui::Text(foundation::localized("processing…"))
                                .frame({.maxWidth = 268})
                                .font(ui::Font::custom("MakiSans-Regular", 14))
                                .minimumScaleFactor(0.8)
                                .foregroundStyle(graphics::Color::white())
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::tail);
    // Spacing of -20 pulls the rows 20 points closer, so the avatar overlaps the waveform; the
    // 30-point offset moves the whole group down, clear of the ribbon.
    const auto content = ui::VStack({.spacing = -20},
                                    {ui::Image("avatar_pet").resizable().scaledToFit().frame(113, 113),
                                     ui::LottieView("waveform", ui::LottiePlayback::looping()).frame(190, 103),
                                     processing})
                             .offset(0, 30);
    const auto ribbonText = ui::Text(foundation::localized(locked ? "Simulation" : "Translation"))
                                .frame({.maxWidth = 161.75})
                                .offset(0, -16.96)
                                .font(ui::Font::custom("MakiSans-Regular", 20))
                                .minimumScaleFactor(0.8)
                                .foregroundStyle(graphics::Color::white())
                                .lineLimit(1)
                                .truncationMode(ui::TruncationMode::tail);
    // The ribbon (35 up) and its label (16.96 up) hang above the card's top edge; they come after
    // the card, so they draw in front of it.
    return ui::ZStack(ui::Alignment::top, {ui::ZStack(ui::Alignment::top, {backPlate, frame, content}),
                                           ui::Image("processing_ribbon").offset(0, -35), ribbonText});
}

}  // namespace

ui::View TranslationInProgressView::body() const {
    const auto title = ui::Text(displayTitle(foundation::localized(locked ? "Simulator" : "Translator")))
                           .font(ui::Font::custom("Airfool", 24))
                           .minimumScaleFactor(0.8)
                           .tracking(2)
                           .foregroundStyle(graphics::Color::white());
    // The Spacer pushes the title to the top, while the card stays centred in the outer stack.
    return ui::ZStack({background(), ui::VStack({title, ui::Spacer()}), card(locked)});
}

ui::View TranslationInProgressCover::body() const { return TranslationInProgressView{AppAccess::locked()}; }

}  // namespace quimbel
