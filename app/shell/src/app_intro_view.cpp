#include "shell/app_intro_view.hpp"

#include "ui/image.hpp"
#include "ui/lottie_view.hpp"
#include "ui/stacks.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {

namespace {

constexpr double pulseSide = 393;
constexpr double avatarSide = 183.12;

struct BoltPlacement {
    ui::Size frame;
    double degrees;
    ui::Point offset;
};

// Back to front; the group as a whole is moved by (68, −36) from the pulse's centre.
constexpr BoltPlacement boltPlacements[] = {
    {{92.48, 130}, 15, {44, -54}},
    {{62.48, 99}, 0, {0, -36}},
    {{52.48, 79}, 18, {4, 0}},
};
constexpr ui::Point boltGroupOffset{68, -36};

}  // namespace

AppIntroView::AppIntroView()
    : pulse(ui::LottieView("pulse.json", ui::LottiePlayback::looping())),
      bolt(ui::LottieView("bolt.json", ui::LottiePlayback::looping())) {}

ui::View AppIntroView::body() const {
    std::vector<ui::View> bolts;
    for (const auto& placement : boltPlacements) {
        bolts.push_back(bolt.frame(placement.frame.width, placement.frame.height)
                            .rotationEffect(ui::Angle::degrees(placement.degrees))
                            .offset(placement.offset));
    }
    const auto pulseAndBolts =
        ui::ZStack({pulse.frame(pulseSide, pulseSide), ui::ZStack(std::move(bolts)).offset(boltGroupOffset)});
    const auto avatar = ui::Image("avatar_pet").resizable().frame(avatarSide, avatarSide).offset(0, 30);

    return ui::ZStack({ui::View(TranslationBackgroundView{}),
                       ui::VStack({ui::ZStack({pulseAndBolts, avatar}), ui::Image("splash_text").offset(-16, -60)})});
}

}  // namespace quimbel
