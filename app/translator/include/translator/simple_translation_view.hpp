#pragma once

#include <functional>
#include <memory>

#include "translator/simple_translation.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"
#include "views/overlays.hpp"

namespace quimbel {

// The translator tab's screen for the basic workflow. It owns its SimpleTranslation, made when
// the screen is first placed, and draws it under a bar with the title ("Translator", or
// "Simulator" with `locked`) and the settings button:
// - a card with the avatar (the person, round, in human mode; the cat in pet mode); in ready the
//   avatar starts the answer's playback when it appears, and a text answer shows its phrase at
//   the bottom of the card in at most two lines, cut at its beginning;
// - below it the direction switch while idle, the waveform while recording and in ready;
// - a row of round buttons: the pulsing microphone (start) while idle, stop with the progress
//   arc while recording, and in ready play or pause with retry (while playing) or back (while
//   not) on its left.
// While the model processes, the in-progress card covers the whole screen; in an error the card,
// the avatar and the buttons go and the error's popup shows, whose dismissal resets the model.
// The screen reports "TranslationScreenPresented" each time it is shown, and its retry and back
// buttons; the settings button opens the settings sheet through `overlays`. It offers no sharing.
struct SimpleTranslationView {
    SimpleTranslationView(ui::Binding<Overlays> overlays, bool locked);

    // The model, made once per identity of the screen. Tests may give a builder of their own.
    ui::StateObject<SimpleTranslation> translator{[] { return SimpleTranslation::make(); }};
    ui::Binding<Overlays> overlays;
    // Drives the microphone button's pulse; flipped each time the button is shown.
    ui::State<bool> isPulseActive{false};
    bool locked = false;

    // The avatar's side, in points.
    static constexpr double avatarSide = 156;

    ui::View body() const;
};

}  // namespace quimbel
