/*
 * LiveVideoFeedView shows a capture session's frames filling its frame over black; AVPlayerView
 * shows a player's frames fitted whole. The live view keeps one Preview in ui::State, so a
 * recomputed body reuses the same CapturePreviewFrames until the session it is given changes.
 */
#include "views/media_views.hpp"

#include "media/capture_preview_frames.hpp"
#include "ui/color.hpp"
#include "ui/stacks.hpp"
#include "ui/video_view.hpp"

namespace quimbel {

// The pictures of the session the view shows now; made again when the caller hands the view
// another session.
struct LiveVideoFeedView::Preview {
    std::shared_ptr<media::CapturePreviewFrames> frames;

    // The session pointers are compared. A new frames object is made on the first call and
    // whenever the session differs from the one the current frames were made for; otherwise the
    // stored object is returned.
    std::shared_ptr<media::CapturePreviewFrames> framesOf(const std::shared_ptr<media::CaptureSession>& session) {
        if (!frames || frames->session() != session) frames = std::make_shared<media::CapturePreviewFrames>(session);
        return frames;
    }
};

LiveVideoFeedView::LiveVideoFeedView(std::shared_ptr<media::CaptureSession> session)
    : session(std::move(session)), preview_(std::make_shared<Preview>()) {}

ui::View LiveVideoFeedView::body() const {
    ui::View picture;
    // With no session, `picture` stays a default view and only the black layer shows.
    if (session) picture = ui::VideoView(preview_.get()->framesOf(session), ui::ContentMode::fill);
    return ui::ZStack({ui::Color::black(), picture});
}

AVPlayerView::AVPlayerView(std::shared_ptr<media::Player> player) : player(std::move(player)) {}

ui::View AVPlayerView::body() const {
    // With no player, the view draws only a clear colour.
    if (!player) return ui::Color::clear();
    return ui::VideoView(player->frameSource(), ui::ContentMode::fit);
}

}  // namespace quimbel
