/*
 * Draws the square character pane of the advanced translator: a layered card with the live camera
 * or avatar while idle or recording, the finished video when ready, and the partial transcript at
 * the bottom. The card's layers and the avatar report their measured widths into a shared sizes
 * binding, which the movie composer's types use. The view copies its state, mode, player and
 * capture session into values before building, so the geometry closure works on one snapshot.
 */
#include "translator/translation_character_view.hpp"

#include <algorithm>
#include <string>

#include "calvane/movie_composer.hpp"
#include "popup_style.hpp"
#include "ui/collections.hpp"
#include "ui/color.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/image.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/media_views.hpp"

namespace quimbel {

using namespace translator_style;
using Case = AdvancedTranslationState::Case;

namespace {

// Writes one measured width into the sizes; zero, negative and NaN widths are ignored.
std::function<void(ui::Size)> measure(const ui::Binding<calvane::UISizes>& sizes, double calvane::UISizes::*field) {
    return [sizes, field](ui::Size size) {
        // The negated comparison also rejects NaN, since any comparison with NaN is false.
        if (!(size.width > 0)) return;
        // Reads the whole struct, changes one field and writes it back, so the other measured
        // widths stay as they were.
        calvane::UISizes value = sizes.get();
        value.*field = size.width;
        sizes.set(value);
    };
}

ui::View avatar(TranslationMode mode, const ui::Binding<calvane::UISizes>& sizes) {
    const double side = TranslationCharacterView::avatarSide;
    ui::View picture = mode == TranslationMode::human
                           ? ui::Image("avatar_human").resizable().frame(side, side).clipShape(ui::Circle())
                           : ui::Image("avatar_pet").resizable().frame(side, side);
    // The avatar's width is stored as the hero size; only the avatar reports it, not the camera
    // view.
    return picture.onSizeChange(measure(sizes, &calvane::UISizes::hero))
        .transition(scaleAndFade())
        .id(mode == TranslationMode::human ? "avatar-human" : "avatar-pet");
}

// The partial transcript, at the bottom of the frame's inner square, cut to its lowest lines.
ui::View caption(const std::string& transcript, double side) {
    const double band = TranslationCharacterView::captionBand;
    const auto text = ui::Text(transcript)
                          .foregroundStyle(graphics::Color::white())
                          .font(ui::Font::system(22))
                          .minimumScaleFactor(0.8)
                          .multilineTextAlignment(ui::TextAlignment::center)
                          .shadow(graphics::Color::black(0.1), 4, 0, 4)
                          .frame({.maxWidth = side})
                          .mask(ui::Rectangle().frame(side, band), ui::Alignment::bottom);
    // A clear square of the inner side puts the caption on the inner square's bottom edge.
    return ui::Color::clear().frame(side, side).overlay(text, ui::Alignment::bottom);
}

}  // namespace

ui::View TranslationCharacterView::body() const {
    // These copies let the closure below capture plain values instead of the view itself.
    const AdvancedTranslationState current = state.get();
    const TranslationMode currentMode = mode.get();
    const auto sizes = this->sizes;
    const auto player = this->player;
    const auto session = captureSession;
    const bool cameraOn = isCameraOn;

    const auto pane = ui::GeometryReader([=](const ui::GeometryProxy& proxy) {
        const double w = proxy.size.width;
        // The inner side is the pane's width less borderInset, clamped at zero.
        const double s = std::max(0.0, w - borderInset);
        // On error the card layers are left out, so only an empty pane remains behind the popups.
        const bool card = !current.is(Case::error);
        const auto rounded = [] { return roundedCard(); };

        ui::View media;
        switch (current.value()) {
            case Case::idle:
            case Case::recording:
                // Black behind the picture, cut to the frame's corners like the picture, so
                // that nothing shows beyond the white border.
                media = cameraOn ? ui::View(LiveVideoFeedView(session))
                                       .frame(s, s)
                                       .background(graphics::Color::black())
                                       .clipShape(rounded())
                                       .id("camera")
                                 : avatar(currentMode, sizes);
                break;
            case Case::ready:
                // Without a player the ready case shows nothing inside the card.
                if (player) media = ui::View(AVPlayerView(player)).frame(s, s).clipShape(rounded()).id("result");
                break;
            case Case::processing:
            case Case::error:
                break;
        }
        ui::View transcriptCaption;
        if (auto transcript = current.transcript()) {
            // The caption is narrowed by the composer's subtitle indent on both sides, so its
            // width follows the same indent the composer uses.
            transcriptCaption = caption(*transcript, s - 2 * calvane::MovieComposer::subtitleIndent);
        }

        const auto frameGradient = ui::linearGradient(
            {graphics::Color::rgb255(173, 234, 255), graphics::Color::rgb255(146, 138, 251)});
        const auto base = rounded()
                              .fill(graphics::Color::rgb255(221, 207, 255))
                              .frame(w, w + 5.67)
                              .shadow(graphics::Color::black(0.15), 0, 0, 4);
        const auto border = rounded().fill(graphics::Color::white()).frame(w, w);
        const auto frame =
            rounded().fill(frameGradient).frame(s, s).onSizeChange(measure(sizes, &calvane::UISizes::frame));
        // Top-leading alignment keeps the base flush with the square so its extra 5.67 shows
        // below.
        return ui::ZStack(ui::Alignment::topLeading,
                          {ui::If(card, base),
                           ui::ZStack({ui::If(card, border), ui::If(card, frame), media, transcriptCaption})});
    });
    // The fit aspect ratio keeps the pane square inside the row's width.
    const auto square = ui::ZStack(ui::Alignment::top, {pane}).aspectRatio(1, ui::ContentMode::fit);
    return ui::HStack({ui::Spacer().frame(42, std::nullopt), square, ui::Spacer().frame(42, std::nullopt)});
}

}  // namespace quimbel
