#pragma once

#include <memory>

#include "media/capture_session.hpp"
#include "media/player.hpp"
#include "ui/state.hpp"
#include "ui/view.hpp"

namespace quimbel {

// The camera's live picture: the capture session's pictures cover the view's frame, keeping
// their aspect and cropped where they overflow, over black; black alone while the session
// delivers nothing (not started, stopped, or without a camera). It fills the frame it is
// given. The caller owns the session and starts and stops it; the view only shows it, also when
// the caller hands it another session later.
class LiveVideoFeedView {
public:
    explicit LiveVideoFeedView(std::shared_ptr<media::CaptureSession> session);

    std::shared_ptr<media::CaptureSession> session;

    ui::View body() const;

private:
    struct Preview;
    // Kept while the view stays in place, so a recomputation keeps the same pictures.
    ui::State<std::shared_ptr<Preview>> preview_;
};

// A movie player's picture, fitted whole into the view's frame and centred; what it leaves
// uncovered stays clear. It fills the frame it is given. The caller owns the player and plays,
// pauses and replaces its item; the view only shows it.
class AVPlayerView {
public:
    explicit AVPlayerView(std::shared_ptr<media::Player> player);

    std::shared_ptr<media::Player> player;

    ui::View body() const;
};

}  // namespace quimbel
