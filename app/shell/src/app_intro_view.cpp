/*
 * Builds the splash screen: the pulse and bolt animations made once in the constructor are laid
 * out by pulseWithBolts, with the avatar stacked over them and the lettering under both, all over
 * the translation background.
 */
#include "shell/app_intro_view.hpp"

#include "ui/image.hpp"
#include "ui/lottie_view.hpp"
#include "ui/stacks.hpp"
#include "views/pulse_with_bolts.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {

namespace {

constexpr double avatarSide = 183.12;
// The middle bolt's place from the pulse's centre.
constexpr ui::Point boltsOffset{68, -72};

}  // namespace

// Both animations loop from the start, and body() places these same member views at each drawing.
AppIntroView::AppIntroView()
    : pulse(ui::LottieView("pulse.json", ui::LottiePlayback::looping())),
      bolt(ui::LottieView("bolt.json", ui::LottiePlayback::looping())) {}

ui::View AppIntroView::body() const {
    const auto pulseAndBolts = pulseWithBolts(pulse, bolt, boltsOffset);
    // The avatar is lowered by 30 from the ring's centre; the lettering below is pulled up by 60
    // and left by 16, towards the ring.
    const auto avatar = ui::Image("avatar_pet").resizable().frame(avatarSide, avatarSide).offset(0, 30);

    return ui::ZStack({ui::View(TranslationBackgroundView{}),
                       ui::VStack({ui::ZStack({pulseAndBolts, avatar}), ui::Image("splash_text").offset(-16, -60)})});
}

}  // namespace quimbel
