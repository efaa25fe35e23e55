/*
 * Draws the player screen for one emoji: the wallpaper sized to the screen, the entry's hero
 * picture, and either an idle disc with a hint or, while playing, the pulse and bolt animations.
 * Taps on the disc or on the hero toggle playback, and the screen as a whole carries a tap that
 * stops it. The back button stops playback before calling the back action. Every action reaches
 * the player through a weak reference, so an action fired after the player is released leaves it
 * alone. On appear, the player reports its presentation and the audio session is activated.
 */
#include "emoji/emoji_player_view.hpp"

#include "emoji/emoji_browser_wallpaper_view.hpp"
#include "foundation/locale.hpp"
#include "media/audio_session.hpp"
#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/collections.hpp"
#include "ui/color.hpp"
#include "ui/geometry_reader.hpp"
#include "ui/image.hpp"
#include "ui/lottie_view.hpp"
#include "ui/navigation.hpp"
#include "ui/shapes.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/display_title.hpp"
#include "views/pulse_with_bolts.hpp"

namespace quimbel {

namespace {

// The picture and the animations above it sit this far above the screen's centre.
constexpr ui::Point artOffset{0, -50};
constexpr double heroSide = 195;
constexpr double discSide = 226;
// With a 226-point disc in front of a 230-point rim, the rim shows as a 2-point white ring.
constexpr double rimSide = 230;
// The hint sits 252 points below the centre and is not moved by artOffset.
constexpr double hintOffset = 252;
// The middle bolt's place from the centre of the animation area.
constexpr ui::Point boltsOffset{54, -122};

// The idle disc: a gradient circle whose white rim is a slightly larger circle behind it,
// over the avatar's background.
ui::View idleDisc() {
    // The shadow is on the white rim circle only, so it falls around the edge of the disc.
    const auto rim = ui::ZStack({ui::Image("avatar_background"),
                                 ui::Circle()
                                     .fill(graphics::Color::white())
                                     .frame(rimSide, rimSide)
                                     .shadow(graphics::Color::black(0.25), 4, 0, 4)});
    const auto disc =
        ui::Circle()
            .fill(ui::linearGradient({graphics::Color::rgb255(239, 246, 255), graphics::Color::rgb255(182, 108, 255)}))
            .frame(discSide, discSide);
    return ui::ZStack({rim, disc});
}

// Plays when idle, stops when playing.
void toggle(EmojiPlayer& player) {
    if (player.isPlaying()) {
        player.stop();
    } else {
        // The phone taps lightly here; a desktop has no haptic engine.
        player.play();
    }
}

}  // namespace

EmojiPlayerView::EmojiPlayerView(std::shared_ptr<EmojiPlayer> player, std::function<void()> onBackButtonTap)
    : player(std::move(player)),
      onBackButtonTap(std::move(onBackButtonTap)),
      pulse(ui::LottieView("pulse.json", ui::LottiePlayback::looping())),
      bolt(ui::LottieView("bolt.json", ui::LottiePlayback::looping())) {}

ui::View EmojiPlayerView::body() const {
    const std::shared_ptr<EmojiPlayer> model = player.get();
    // The state is read once per build of the body; playing decides whether the disc or the
    // animations are shown, and whether the hint appears.
    const bool playing = model->isPlaying();
    const Emoji& asset = model->asset();
    std::weak_ptr<EmojiPlayer> weak = model;
    const auto toggleAction = [weak] {
        if (auto shown = weak.lock()) toggle(*shown);
    };

    const auto animations = pulseWithBolts(pulse, bolt, boltsOffset);
    const auto disc = idleDisc()
                          .transition(ui::Transition::opacity().combined(ui::Transition::scale()))
                          .onTapGesture(toggleAction);
    // Shows the animations while playing and the disc otherwise; the disc fades and scales as it
    // enters or leaves.
    const auto animationArea = ui::If(playing, animations, disc).offset(artOffset);

    // The hero takes the same artOffset as the animation area, so the two stay centred on each
    // other.
    const auto hero = ui::Image("emoji_" + asset.icon + "_hero")
                          .resizable()
                          .frame(heroSide, heroSide)
                          .offset(artOffset)
                          .onTapGesture(toggleAction);

    // Centred across the whole width, as between two flexible spaces.
    const auto hint = ui::Text(foundation::localized("Tap to play the sound"))
                          .font(ui::Font::custom("MakiSans-Regular", 16))
                          .foregroundStyle(graphics::Color::white(0.8))
                          .lineLimit(1)
                          .minimumScaleFactor(0.8)
                          .truncationMode(ui::TruncationMode::tail)
                          .frame({.maxWidth = ui::infinity})
                          .offset(0, hintOffset);
    const auto content = ui::ZStack({animationArea, hero, ui::If(!playing, hint)});

    // The wallpaper receives the proxy, so its paw prints use the screen's width at a fixed
    // height, and the whole layer is framed to the proxy's full size.
    const auto screen = ui::GeometryReader([content](const ui::GeometryProxy& proxy) {
        return ui::ZStack({ui::View(EmojiBrowserWallpaperView{proxy}), content})
            .frame(proxy.size.width, proxy.size.height);
    });

    const auto back = ui::Button(
        [weak, onBack = onBackButtonTap] {
            // Sound is stopped only when playing, and the back action runs even if the player is
            // gone.
            if (auto shown = weak.lock(); shown && shown->isPlaying()) shown->stop();
            if (onBack) onBack();
        },
        ui::Image("back"));
    const auto title = ui::Text(displayTitle(asset.name))
                           .font(ui::Font::custom("Airfool", 24))
                           .tracking(2)
                           .foregroundStyle(graphics::Color::white())
                           .lineLimit(1)
                           .minimumScaleFactor(0.8)
                           .truncationMode(ui::TruncationMode::tail);

    return screen
        .contentShape(ui::Rectangle())
        .onTapGesture([weak] {
            if (auto shown = weak.lock()) shown->stop();
        })
        .onAppear([weak] {
            auto shown = weak.lock();
            if (!shown) return;
            shown->presented();
            try {
                media::AudioSession::shared().setActive(true);
            } catch (const std::exception&) {
                // Playback is still attempted.
            }
        })
        .toolbarBackground(ui::Visibility::hidden)
        .navigationBarTitleDisplayMode(ui::TitleDisplayMode::large)
        .navigationBarBackButtonHidden(true)
        .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::leading, back},
                  ui::ToolbarItem{ui::ToolbarPlacement::principal, title}});
}

}  // namespace quimbel
