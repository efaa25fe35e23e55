/*
 * Draws the simple translator screen from one snapshot of the shared SimpleTranslation model: an
 * avatar card, a strip with the direction switch or waveform, and a row of buttons that change
 * with the state's case. Each button and binding reaches the model through a weak pointer, so
 * closures kept by the UI do nothing once the model is gone. The screen also adds a settings
 * button and title to the toolbar, overlays error popups, and covers everything while the model
 * processes. Button presses send analytics events through the registry's Analytics service.
 */
#include "translator/simple_translation_view.hpp"

#include <algorithm>
#include <string>

#include "analytics/analytics.hpp"
#include "events/event.hpp"
#include "foundation/locale.hpp"
#include "popup_style.hpp"
#include "registry/registry.hpp"
#include "translator/direction_switch_view.hpp"
#include "translator/translation_error_popups.hpp"
#include "translator/translation_in_progress_view.hpp"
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
#include "views/partial_circle_view.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {

using namespace translator_style;
using Case = SimpleTranslationState::Case;
using Model = std::weak_ptr<SimpleTranslation>;

namespace {

// Resolves the analytics service anew on each call rather than holding it.
void send(const Event& event) { common::sharedRegistry().resolve<common::Analytics>()->send(event); }

// Runs `action` on the model while it exists.
template <typename F>
std::function<void()> onModel(const Model& model, F action) {
    // Captures the weak pointer, not the model, so a stored button never keeps the model alive.
    return [model, action] {
        if (auto shown = model.lock()) action(*shown);
    };
}

// A clear circle that only keeps a place in the button row.
ui::View placeholderCircle() { return ui::Circle().fill(graphics::Color::clear()).frame(60, 60); }

// In pet mode the cat; in human mode the person, clipped round. `id` tells the avatar of the
// answer from the one of the recording, so that the answer's appears anew.
ui::View avatar(TranslationMode mode, const std::string& id) {
    const double side = SimpleTranslationView::avatarSide;
    ui::View picture = mode == TranslationMode::human
                           ? ui::Image("avatar_human").resizable().frame(side, side).clipShape(ui::Circle())
                           : ui::Image("avatar_pet").resizable().frame(side, side);
    // The id joins the caller's tag and the mode, e.g. "answer-pet"; a change of either id makes
    // the view leave and enter with its transition.
    return picture.transition(scaleAndFade()).id(id + (mode == TranslationMode::human ? "-human" : "-pet"));
}

// The phrase of a text answer at the bottom of the card's inner square: two lines at most,
// cut at its beginning so that its end stays readable.
ui::View phrase(const std::string& text, double side) {
    // Width is the side less 16 and never negative; the font may shrink to 80% before the text is
    // cut.
    const auto caption = ui::Text(text)
                             .frame({.maxWidth = std::max(0.0, side - 16)})
                             .font(ui::Font::system(22))
                             .minimumScaleFactor(0.8)
                             .foregroundStyle(graphics::Color::white())
                             .lineLimit(2)
                             .multilineTextAlignment(ui::TextAlignment::center)
                             .truncationMode(ui::TruncationMode::head)
                             .shadow(graphics::Color::black(0.1), 4, 0, 4)
                             .padding();
    // A clear square of the inner side, so the caption sits at the inner square's bottom edge.
    return ui::Color::clear().frame(side, side).overlay(caption, ui::Alignment::bottom).id("phrase");
}

ui::View avatarPane(const SimpleTranslationState& state, TranslationMode mode, const Model& model) {
    return ui::GeometryReader([=](const ui::GeometryProxy& proxy) {
        const double w = proxy.size.width;
        // Inner face is 3 points smaller than the pane, e.g. 200 wide gives 197, so a white rim
        // shows around it.
        const double inner = std::max(0.0, w - 3);
        // On error the card layers are dropped and only the empty content remains, leaving room
        // for the popups.
        const bool card = !state.is(Case::error);

        ui::View content;
        ui::View caption;
        switch (state.value()) {
            case Case::idle:
            case Case::recording:
                content = avatar(mode, "avatar");
                break;
            case Case::ready:
                // The answer plays as soon as it is shown.
                content = avatar(mode, "answer").onAppear(onModel(model, [](SimpleTranslation& shown) { shown.play(); }));
                // Only text answers get a caption; other results show the avatar alone.
                if (const auto* text = state.result()->textAnswer()) caption = phrase(text->phrase, inner);
                break;
            case Case::error:
            case Case::processing:
                break;
        }
        // The plate is 5.67 taller than the white square, so a lilac edge shows beneath the card
        // as its base.
        const auto plate = roundedCard()
                               .fill(graphics::Color::rgb255(221, 207, 255))
                               .frame(w, w + 5.67)
                               .shadow(graphics::Color::black(0.15), 0, 0, 4);
        const auto border = roundedCard().fill(graphics::Color::white()).frame(w, w);
        const auto face = roundedCard().fill(frameGradient()).frame(inner, inner);
        // Top alignment lines the plate up with the square so its extra height falls at the
        // bottom.
        return ui::ZStack(ui::Alignment::top, {ui::If(card, plate), ui::ZStack({ui::If(card, border), ui::If(card, face),
                                                                                 content, caption})});
    });
}

// The pane is a square as wide as the row leaves it (42 on each side, the default spacing between);
// its side is fixed from the screen's width, so that the column gives it its height before it
// shares the rest among its spacers.
ui::View avatarRow(const SimpleTranslationState& state, TranslationMode mode, const Model& model, double width) {
    // For a 390-wide screen: 390 − 84 − 16 = 290 for the pane's side; the result is clamped to
    // zero on narrow widths.
    const double side = std::max(0.0, width - 2 * 42 - 2 * 8);
    const auto pane = ui::ZStack(ui::Alignment::top, {avatarPane(state, mode, model)})
                          .aspectRatio(1, ui::ContentMode::fit)
                          .frame(side, side);
    // Fixed 42-wide spacers on each side match the margins subtracted above.
    return ui::HStack({ui::Spacer().frame(42, std::nullopt), pane, ui::Spacer().frame(42, std::nullopt)});
}

ui::View middleStrip(const SimpleTranslation& translator, const Model& model) {
    switch (translator.state()->value()) {
        case Case::idle: {
            // The binding reads and writes the live model; when the model is gone it shows human
            // and drops writes.
            const ui::Binding<TranslationMode> mode(
                [model] {
                    auto shown = model.lock();
                    return shown ? shown->mode().get() : TranslationMode::human;
                },
                [model](TranslationMode value) {
                    if (auto shown = model.lock()) shown->setMode(value);
                });
            return ui::View(DirectionSwitchView{mode, nullptr}).transition(scaleAndFade()).id("direction");
        }
        case Case::recording:
        case Case::ready:
            // The waveform's playback mode is sampled once when the body is built.
            return ui::LottieView("waveform", translator.waveformPlaybackMode().get())
                .frame(246, 85)
                .transition(scaleAndFade())
                .id("waveform");
        case Case::error:
        case Case::processing:
            break;
    }
    // Error and processing keep a clear block of the same 246 by 85 size, so the layout below does
    // not move.
    return ui::Color::clear().frame(246, 85).id("strip");
}

ui::View microphoneButton(const Model& model, const ui::State<bool>& isPulseActive) {
    // The state handle is copied so the onAppear closure can flip it after this function returns.
    const auto pulse = isPulseActive;
    return ui::Button(onModel(model, [](SimpleTranslation& shown) { shown.start(); }),
                      ui::Image("mic_button")
                          .scaleEffect(*isPulseActive ? 1.2 : 1.0)
                          .animation(ui::Animation::easeInOut(1).repeatForever(true), *isPulseActive))
        .onAppear([pulse] { pulse.set(!pulse.get()); })
        .id("microphone");
}

ui::View centreControl(const SimpleTranslation& translator, const Model& model, const ui::State<bool>& isPulseActive) {
    switch (translator.state()->value()) {
        case Case::idle:
            return microphoneButton(model, isPulseActive);
        case Case::recording: {
            // Progress is read from the model each time the ring draws; with no model it shows 0.
            const auto progress = ui::Binding<double>::readOnly([model] {
                auto shown = model.lock();
                return shown ? shown->recordingProgress().get() : 0.0;
            });
            return ui::Button(onModel(model, [](SimpleTranslation& shown) { shown.stop(); }),
                              ui::ZStack({ui::Image("stop_button"), ui::View(PartialCircleView{progress}).frame(80, 80)}))
                .id("stop");
        }
        case Case::ready: {
            // The icon uses the playing flag from this build, while the toggle checks the model's
            // flag at press time.
            const bool playing = translator.isPlaying().get();
            auto toggle = onModel(model, [](SimpleTranslation& shown) {
                if (shown.isPlaying().get()) {
                    shown.pause();
                } else {
                    shown.play();
                }
            });
            return ui::Button(std::move(toggle), ui::Image(playing ? "stop_button" : "play_button")).id("play-pause");
        }
        case Case::error:
        case Case::processing:
            break;
    }
    return ui::View();
}

ui::View leftSlot(const SimpleTranslation& translator, const Model& model) {
    // Outside ready the slot is an empty circle of button size, so the row keeps its shape.
    if (!translator.state()->is(Case::ready)) return placeholderCircle();
    // While the answer plays the slot offers replay; once it stops it offers going back, which
    // resets the model.
    if (translator.isPlaying().get()) {
        return ui::Button(onModel(model,
                                  [](SimpleTranslation& shown) {
                                      send(Event::translationReplayPressed(shown.mode().get(), "", 0, std::nullopt));
                                      shown.play();
                                  }),
                          ui::Image("retry_button"))
            .id("retry");
    }
    return ui::Button(onModel(model,
                              [](SimpleTranslation& shown) {
                                  send(Event::translationBackPressed(shown.mode().get(), "", 0, std::nullopt));
                                  shown.reset();
                              }),
                      ui::Image("back_button"))
        .id("back");
}

}  // namespace

SimpleTranslationView::SimpleTranslationView(ui::Binding<Overlays> overlays, bool locked)
    : overlays(std::move(overlays)), locked(locked) {}

ui::View SimpleTranslationView::body() const {
    // Holds a strong pointer for the length of the body so the model cannot vanish mid-build.
    const std::shared_ptr<SimpleTranslation> translator = this->translator.get();
    const Model model = translator;
    // One state snapshot feeds the avatar row and the error popups, so both agree within a build.
    const SimpleTranslationState state = translator->state().get();

    // The trailing clear circle balances the left slot so the centre control stays centred.
    const auto row = ui::HStack({.spacing = 44}, {leftSlot(*translator, model),
                                                 centreControl(*translator, model, isPulseActive), placeholderCircle()});
    const auto strip = middleStrip(*translator, model);
    const auto mode = translator->mode().get();
    const auto column = ui::GeometryReader([=](const ui::GeometryProxy& proxy) {
        // The column's height is the proxy's less 32, and the 32 top padding restores it, e.g. 800
        // gives 768 plus 32.
        const double height = std::max(0.0, proxy.size.height - 32);
        return ui::VStack({avatarRow(state, mode, model, proxy.size.width), ui::Spacer().frame(std::nullopt, 33), strip,
                           ui::Spacer().frame(std::nullopt, 16), ui::Spacer(), row, ui::Spacer(),
                           ui::Spacer().frame(std::nullopt, 68)})
            .frame(proxy.size.width, height)
            .padding(ui::EdgeInsets{.top = 32});
    });

    // The title is looked up in the localized strings and reads Simulator when locked, Translator
    // otherwise.
    const auto title = ui::Text(displayTitle(foundation::localized(locked ? "Simulator" : "Translator")))
                           .font(ui::Font::custom("Airfool", 24, ui::FontWeight::bold))
                           .minimumScaleFactor(0.8)
                           .tracking(2)
                           .foregroundStyle(graphics::Color::white())
                           .lineLimit(1)
                           .truncationMode(ui::TruncationMode::tail);
    const auto overlays = this->overlays;
    const auto settings = ui::Button(
        [overlays] {
            // Setting the settings overlay inside the default animation makes it appear animated,
            // with the bar button as its origin.
            ui::withDefaultAnimation([&] { overlays.member(&Overlays::settings).set(SettingsOrigin::translatorBarButton); });
        },
        ui::Image("settings"));

    // Copies the error out of the snapshot; an empty optional hides all popups.
    std::optional<AppError> error;
    if (const AppError* current = state.appError()) error = *current;
    const auto popups = TranslationErrorPopups{error, onModel(model, [](SimpleTranslation& shown) { shown.reset(); })};
    // Shown exactly while the model processes; the user cannot dismiss it.
    const auto processing = ui::Binding<bool>::readOnly([model] {
        auto shown = model.lock();
        // Equality with processing() matches on case alone, since processing carries no payload.
        return shown && shown->state().get() == SimpleTranslationState::processing();
    });

    const auto content = ui::ZStack({ui::View(TranslationBackgroundView{}), column})
                             .navigationBarTitleDisplayMode(ui::TitleDisplayMode::inlineTitle)
                             .toolbarBackground(ui::Visibility::hidden)
                             .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::trailing, settings},
                                       ui::ToolbarItem{ui::ToolbarPlacement::principal, title}})
                             .overlay(ui::View(popups))
                             .fullScreenCover(processing, ui::View(TranslationInProgressCover{}))
                             .onAppear([] { send(Event("TranslationScreenPresented")); });
    return ui::NavigationStack(content);
}

}  // namespace quimbel
