#pragma once

#include <memory>

#include "calvane/ui_sizes.hpp"
#include "events/translation_mode.hpp"
#include "media/capture_session.hpp"
#include "media/player.hpp"
#include "translator/advanced_translation_state.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The square pane in the middle of the advanced translation screen, 42 points in from each side
// of the space it is given. On a raised card with a white border and a gradient frame it shows,
// by `state`:
// - idle and recording: the camera's live picture while `isCameraOn`, else the avatar (156 × 156;
//   the person, round, in human mode; the cat in pet mode), which scales and fades in and out;
//   while recording, the latest partial transcript at the bottom (only its lowest 48 points);
// - ready: the player's picture, when there is a player;
// - processing: the empty frame; error: nothing at all.
// It measures the width of the frame and of the avatar on screen into `sizes` (frame and hero),
// so the result movies are laid out like the screen; a width that is not positive is ignored.
struct TranslationCharacterView {
    ui::Binding<TranslationMode> mode;
    ui::Binding<AdvancedTranslationState> state;
    ui::Binding<calvane::UISizes> sizes;
    std::shared_ptr<media::Player> player;
    bool isCameraOn = false;
    std::shared_ptr<media::CaptureSession> captureSession;

    // The avatar's side, in points.
    static constexpr double avatarSide = 156;
    // The white border's width around the frame, in points (the frame is 3 narrower than the pane).
    static constexpr double borderInset = 3;
    // The height of the band that shows the partial transcript.
    static constexpr double captionBand = 48;

    ui::View body() const;
};

}  // namespace quimbel
