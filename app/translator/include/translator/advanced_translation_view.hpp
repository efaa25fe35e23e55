#pragma once

#include <functional>
#include <memory>

#include "translator/advanced_translation.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The advanced translation screen, in a navigation stack of its own: the title ("Translator",
// or "Simulator" with `locked`) and the settings button in the bar, the character pane, the
// direction switch (idle) or the waveform (recording, ready), and the buttons of the model's
// state:
//   idle:      camera, microphone (pulsing), camera switch — dimmed and inert together while the
//              model disables the start;
//   recording: the stop button with the progress arc;
//   ready:     retry (while the result plays) or back, play/pause, share;
//   processing and error: none (the in-progress card covers the screen while processing; an
//              error shows its popup).
// The share button opens the share sheet with one item, the watermarked result movie, which the
// sheet only copies. Each time the screen is shown it sets the audio session to play and record
// mixed with other sounds, starts the capture session and sends "TranslationScreenPresented";
// each time it goes away it cancels a recording under way, pauses playback and stops the
// capture session. The model is made once per identity of the view and lives as long as it.
struct AdvancedTranslationView {
    using MakeModel = std::function<std::shared_ptr<AdvancedTranslation>()>;

    // `overlays` is the main screen's: the settings button sets its `settings` field. `makeModel`
    // makes the model when the view is first installed (tests pass their own to keep a handle).
    explicit AdvancedTranslationView(ui::Binding<Overlays> overlays, MakeModel makeModel = &AdvancedTranslation::make);

    ui::Binding<Overlays> overlays;
    ui::StateObject<AdvancedTranslation> translation;
    // The wording gate, read when the view is built.
    bool locked = false;
    ui::State<bool> isPulseActive{false};
    ui::State<bool> isShareSheetVisible{false};

    // The microphone button's size while pulsing, against 1 at rest.
    static constexpr double pulseScale = 1.2;
    // A dimmed button's opacity.
    static constexpr double dimmedOpacity = 0.7;

    ui::View body() const;
};

}  // namespace quimbel
