/*
 * Builds the translator screen from a shared model. A column holds the character pane, a middle
 * strip and a button row, and the strip and row each switch on the model's state case. The column
 * sits over a background, with error popups, a full-screen cover while processing and a share
 * sheet layered on top. Every closure and binding holds the model weakly, so after the model is
 * gone they do nothing or fall back to defaults. Appearing configures the audio session and starts
 * capture, and disappearing cancels, pauses and stops capture.
 */
#include "translator/advanced_translation_view.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "concurrency/main_actor.hpp"
#include "concurrency/task.hpp"
#include "events/event.hpp"
#include "foundation/locale.hpp"
#include "media/audio_session.hpp"
#include "popup_style.hpp"
#include "registry/registry.hpp"
#include "translator/direction_switch_view.hpp"
#include "translator/translation_character_view.hpp"
#include "translator/translation_error_popups.hpp"
#include "translator/translation_in_progress_view.hpp"
#include "ui/animation.hpp"
#include "ui/button.hpp"
#include "ui/collections.hpp"
#include "ui/image.hpp"
#include "ui/lottie_view.hpp"
#include "ui/navigation.hpp"
#include "ui/stacks.hpp"
#include "ui/text.hpp"
#include "views/display_title.hpp"
#include "views/partial_circle_view.hpp"
#include "views/share_popup.hpp"
#include "views/translation_background_view.hpp"

namespace quimbel {

using Case = AdvancedTranslationState::Case;
using Model = std::shared_ptr<AdvancedTranslation>;

namespace {

// Horizontal gap between the buttons of both the idle and the ready rows.
constexpr double buttonSpacing = 44;
// Side of the square frame that the stop image and its progress ring share.
constexpr double stopButtonSide = 80;

// Resolves the analytics service from the shared registry on every send rather than holding it.
void send(const common::AnalyticsEvent& event) { common::sharedRegistry().resolve<common::Analytics>()->send(event); }

// The actions hold the model weakly: a tap that arrives after the screen let it go does nothing.
template <typename F>
std::function<void()> onModel(const Model& model, F action) {
    return [weak = std::weak_ptr<AdvancedTranslation>(model), action = std::move(action)] {
        if (auto shown = weak.lock()) action(*shown);
    };
}

// A button showing an image at its natural size; dimmed and inert while `disabled`.
ui::View imageButton(const std::string& image, std::function<void()> action, bool disabled = false) {
    return ui::Button(std::move(action), ui::Image(image))
        .opacity(disabled ? AdvancedTranslationView::dimmedOpacity : 1.0)
        .disabled(disabled);
}

// The event of a result button: the direction at the tap, the result the button was drawn for
// and the camera chosen at the tap.
using ResultEvent = Event (*)(TranslationMode, std::string, double, std::optional<media::CaptureDevicePosition>);

void sendResultEvent(ResultEvent event, const AdvancedTranslation& model, const AdvancedTranslationResult& result) {
    send(event(model.mode().get(), result.phrase, result.duration, model.chosenCamera()));
}

ui::View idleButtons(const Model& model, const ui::State<bool>& isPulseActive) {
    // Read once per build and applied to all three idle buttons alike.
    const bool disabled = model->isStartButtonDisabled().get();
    const auto camera = imageButton(model->isCameraOn().get() ? "camera_on_button" : "camera_off_button",
                                    onModel(model, [](AdvancedTranslation& shown) {
                                        // Toggling inside the default animation lets the
                                        // camera-dependent parts of the screen animate the change.
                                        ui::withDefaultAnimation([&] { shown.toggleCamera(); });
                                    }),
                                    disabled);
    // The pulse flag is flipped on appearance; while it is true, the repeating one-second
    // ease-in-out animation scales the image to pulseScale and back.
    const bool pulsing = isPulseActive.get();
    // A copy of the state handle, so the onAppear closure has its own handle to the flag.
    const auto pulse = isPulseActive;
    const auto microphoneImage =
        ui::View(ui::Image("mic_button"))
            .scaleEffect(pulsing ? AdvancedTranslationView::pulseScale : 1.0)
            .animation(ui::Animation::easeInOut(1).repeatForever(true), pulsing)
            .onAppear([pulse] { pulse.set(!pulse.get()); });
    // Built directly instead of through imageButton because its label is the pulsing view, not a
    // plain image.
    const auto microphone = ui::Button(onModel(model, [](AdvancedTranslation& shown) { shown.start(); }), microphoneImage)
                                .opacity(disabled ? AdvancedTranslationView::dimmedOpacity : 1.0)
                                .disabled(disabled)
                                .id("microphone-button");
    const auto cameraSwitch =
        imageButton("refresh_button", onModel(model, [](AdvancedTranslation& shown) { shown.switchCamera(); }), disabled);
    return ui::HStack({.spacing = buttonSpacing}, {camera.id("camera-button"), microphone, cameraSwitch.id("camera-switch-button")});
}

ui::View stopButton(const Model& model) {
    const bool disabled = model->isStopButtonDisabled().get();
    std::weak_ptr<AdvancedTranslation> weak = model;
    // The ring reads progress through this binding, which gives 0 once the model is gone.
    const auto progress = ui::Binding<double>::readOnly([weak] {
        const auto shown = weak.lock();
        return shown ? shown->recordingProgress().get() : 0.0;
    });
    const auto label = ui::ZStack({ui::View(ui::Image("stop_button")), ui::View(PartialCircleView{progress})})
                           .frame(stopButtonSide, stopButtonSide);
    return ui::Button(onModel(model, [](AdvancedTranslation& shown) { shown.stopPressed(); }), label)
        .opacity(disabled ? AdvancedTranslationView::dimmedOpacity : 1.0)
        .disabled(disabled)
        .id("stop-button");
}

ui::View readyButtons(const Model& model, const AdvancedTranslationResult& result,
                      const ui::State<bool>& isShareSheetVisible) {
    // Read at build time to choose the left button and the play/pause image; the play/pause action
    // re-reads isPlaying at the tap, so it acts on the current playback state.
    const bool playing = model->isPlaying().get();
    ui::View left;
    if (playing) {
        // While playing, the left slot replays instead of going back.
        left = imageButton("retry_button", onModel(model, [result](AdvancedTranslation& shown) {
                               sendResultEvent(&Event::translationReplayPressed, shown, result);
                               shown.play();
                           })).id("retry-button");
    } else {
        left = imageButton("back_button", onModel(model, [result](AdvancedTranslation& shown) {
                               sendResultEvent(&Event::translationBackPressed, shown, result);
                               // After the tap has returned, on the main actor.
                               concurrency::spawn(concurrency::MainActor::shared().executor(), shown.reset());
                           })).id("back-button");
    }
    const auto playPause = imageButton(playing ? "stop_button" : "play_button",
                                       onModel(model, [result](AdvancedTranslation& shown) {
                                           if (shown.isPlaying().get()) {
                                               sendResultEvent(&Event::translationPausePressed, shown, result);
                                               shown.pause();
                                           } else {
                                               sendResultEvent(&Event::translationPlayPressed, shown, result);
                                               shown.play();
                                           }
                                       }))
                               .id("play-pause-button");
    // A copy of the state handle, so the share action can open the sheet.
    const auto visible = isShareSheetVisible;
    const auto share = imageButton("share_button", onModel(model, [result, visible](AdvancedTranslation& shown) {
                                       sendResultEvent(&Event::translationResultShared, shown, result);
                                       visible.set(true);
                                   })).id("share-button");
    return ui::HStack({.spacing = buttonSpacing}, {left, playPause, share});
}

ui::View buttonRow(const Model& model, const ui::State<bool>& isPulseActive, const ui::State<bool>& isShareSheetVisible) {
    // Read once; the result is dereferenced only in the ready case, where result() is non-null.
    const auto& state = model->state().get();
    switch (state.value()) {
        case Case::idle: return idleButtons(model, isPulseActive).id("idle-buttons");
        case Case::recording: return stopButton(model);
        case Case::ready: return readyButtons(model, *state.result(), isShareSheetVisible).id("ready-buttons");
        case Case::processing:
        case Case::error: return ui::View();
    }
    // Reached only if value() yields a number outside Case.
    return ui::View();
}

ui::View middleStrip(const Model& model) {
    const auto transition = translator_style::scaleAndFade();
    switch (model->state()->value()) {
        case Case::idle: {
            std::weak_ptr<AdvancedTranslation> weak = model;
            // A two-way binding: it reads the mode (human once the model is gone) and writes
            // through setMode.
            const auto mode = ui::Binding<TranslationMode>(
                [weak] {
                    const auto shown = weak.lock();
                    return shown ? shown->mode().get() : TranslationMode::human;
                },
                [weak](TranslationMode value) {
                    if (auto shown = weak.lock()) shown->setMode(value);
                });
            // Given to the direction switch; it switches camera only while the camera is on.
            const auto flipped = onModel(model, [](AdvancedTranslation& shown) {
                if (shown.isCameraOn().get()) shown.switchCamera();
            });
            return ui::View(DirectionSwitchView{mode, flipped}).transition(transition).id("direction-switch");
        }
        case Case::recording:
        case Case::ready:
            // The waveform animation follows the model's playback mode in an 246 by 85 frame, in
            // both recording and ready.
            return ui::LottieView("waveform", model->waveformPlaybackMode().get())
                .frame(246, 85)
                .transition(transition)
                .id("waveform");
        case Case::processing:
        case Case::error: return ui::View();
    }
    return ui::View();
}

ui::View characterPane(const Model& model) {
    std::weak_ptr<AdvancedTranslation> weak = model;
    const auto mode = ui::Binding<TranslationMode>::readOnly([weak] {
        const auto shown = weak.lock();
        return shown ? shown->mode().get() : TranslationMode::human;
    });
    const auto state = ui::Binding<AdvancedTranslationState>::readOnly([weak] {
        const auto shown = weak.lock();
        return shown ? shown->state().get() : AdvancedTranslationState::idle();
    });
    // The writer lets the character view store sizes on the model through setSizes; the reader
    // gives zero sizes once the model is gone.
    const auto sizes = ui::Binding<calvane::UISizes>(
        [weak] {
            const auto shown = weak.lock();
            return shown ? shown->sizes() : calvane::UISizes(0, 0);
        },
        [weak](calvane::UISizes value) {
            if (auto shown = weak.lock()) shown->setSizes(value);
        });
    // Player, camera flag and capture session are taken at build time, unlike mode, state and
    // sizes, which are read through bindings.
    return ui::View(TranslationCharacterView{mode, state, sizes, model->player(), model->isCameraOn().get(),
                                             model->captureSession()})
        // Square at the column's width: the flexible spacers below share only what is left.
        .fixedSize(false, true)
        .id("character-pane");
}

ui::View title(bool locked) {
    // A locked app shows the localized "Simulator" title instead of "Translator".
    return ui::Text(displayTitle(foundation::localized(locked ? "Simulator" : "Translator")))
        .font(ui::Font::custom("Airfool", 24, ui::FontWeight::bold))
        .minimumScaleFactor(0.8)
        .tracking(2)
        .foregroundStyle(graphics::Color::white())
        .lineLimit(1)
        .truncationMode(ui::TruncationMode::tail);
}

void appear(AdvancedTranslation& model) {
    // Every category is available here; the screen goes on whatever the session says.
    try {
        media::AudioSession::shared().setCategory(media::AudioSession::Category::playAndRecord,
                                                  media::AudioSession::Mode::standard, {.mixWithOthers = true});
    } catch (const std::exception&) {
    }
    // Capture starts whether or not setting the category threw.
    model.startCaptureSession();
    send(Event("TranslationScreenPresented"));
}

void disappear(AdvancedTranslation& model) {
    // Any running work is cancelled before playback is paused and capture stopped.
    model.cancel();
    model.pause();
    model.stopCaptureSession();
}

}  // namespace

AdvancedTranslationView::AdvancedTranslationView(ui::Binding<Overlays> overlays, MakeModel makeModel)
    : overlays(std::move(overlays)), translation(std::move(makeModel)), locked(AppAccess::locked()) {}

ui::View AdvancedTranslationView::body() const {
    const Model model = translation.get();
    // State is read once per build for the error popup and the share content.
    const auto& state = model->state().get();

    const auto column = ui::VStack({
                                       characterPane(model),
                                       ui::Spacer().frame(std::nullopt, 33),
                                       middleStrip(model),
                                       ui::Spacer().frame(std::nullopt, 16),
                                       ui::Spacer(),
                                       buttonRow(model, isPulseActive, isShareSheetVisible),
                                       ui::Spacer(),
                                       ui::Spacer().frame(std::nullopt, 68),
                                   })
                            .padding(ui::EdgeInsets{.top = 32});

    // A copy of the overlays binding, so the settings button can open the settings overlay with
    // its origin, inside the default animation.
    const auto overlays = this->overlays;
    const auto settings = ui::Button(
        [overlays] {
            ui::withDefaultAnimation(
                [&] { overlays.member(&Overlays::settings).set(SettingsOrigin::translatorBarButton); });
        },
        ui::Image("settings"));

    // The error is copied out only in the error case; otherwise the popups get nullopt.
    const std::optional<AppError> error =
        state.is(Case::error) ? std::optional<AppError>(*state.appError()) : std::nullopt;

    std::weak_ptr<AdvancedTranslation> weak = model;
    // Drives the processing cover and is false once the model is gone.
    const auto processing = ui::Binding<bool>::readOnly([weak] {
        const auto shown = weak.lock();
        return shown && shown->state()->is(Case::processing);
    });
    ui::View shareContent;
    // The share sheet has an empty view unless a result is held.
    if (const auto* result = state.result()) shareContent = SharePopup({result->share});

    const auto root =
        ui::ZStack({ui::View(TranslationBackgroundView{}), column})
            .navigationBarTitleDisplayMode(ui::TitleDisplayMode::inlineTitle)
            .toolbarBackground(ui::Visibility::hidden)
            .toolbar({ui::ToolbarItem{ui::ToolbarPlacement::trailing, settings.id("settings-button")},
                      ui::ToolbarItem{ui::ToolbarPlacement::principal, title(locked)}})
            .overlay(TranslationErrorPopups{error, nullptr})
            .fullScreenCover(processing, TranslationInProgressCover{})
            .sheet(isShareSheetVisible.binding(), shareContent);

    // Appear and disappear go through onModel, so neither runs once the model is gone.
    return ui::NavigationStack(root)
        .onAppear(onModel(model, appear))
        .onDisappear(onModel(model, disappear));
}

}  // namespace quimbel
