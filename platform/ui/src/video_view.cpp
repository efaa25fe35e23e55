/*
 * Shows the latest picture of a shared frame source, scaled to fit or to fill the view's frame.
 * VideoView wraps the source and mode in a VideoElement, and each node gets its own VideoBehavior.
 * On update, the behavior subscribes to the element's source whenever that source changes. Each
 * frame notice is posted to the main actor, which marks the node as needing display if it still
 * exists. Drawing fetches the current picture, places it, reports the pixel size it covers back to
 * the source and clips it to the frame, while drawnContent fingerprints the picture so the screen
 * can tell when it changed.
 */
#include <algorithm>
#include <cmath>

#include "concurrency/main_actor.hpp"
#include "fingerprint.hpp"
#include "node.hpp"
#include "ui/video_view.hpp"

namespace ui {

namespace detail {
namespace {

class VideoElement final : public Element {
public:
    VideoElement(std::shared_ptr<FrameSource> source, ContentMode mode) : source(std::move(source)), mode(mode) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::shared_ptr<FrameSource> source;
    ContentMode mode;
};

// Where a picture of `size` goes in `frame`: whole and centred (fit) or covering it (fill).
Rect placePicture(Size size, const Rect& frame, ContentMode mode) {
    // A picture with no area can't be scaled, so it takes the whole frame, which also avoids
    // dividing by zero.
    if (size.width <= 0 || size.height <= 0) return frame;
    const double horizontal = frame.width() / size.width;
    const double vertical = frame.height() / size.height;
    // A 200x100 picture in a 100x100 frame gives horizontal 0.5 and vertical 1. Fit takes 0.5 and
    // shows 100x50, centred. Fill takes 1 and shows 200x100, whose overflow drawContent clips
    // away.
    const double scale = mode == ContentMode::fit ? std::min(horizontal, vertical) : std::max(horizontal, vertical);
    const Size shown{size.width * scale, size.height * scale};
    return Rect(Alignment::center.place(shown, frame), shown);
}

class VideoBehavior final : public Behavior {
public:
    void update(Node& node) override {
        // A video view has no children, so reconciling against an empty list drops any it had.
        node.reconcileChildren({});
        const auto& element = node.elementAs<VideoElement>();
        // Repeated updates with the same source keep the existing observation.
        if (element.source == source_) return;
        source_ = element.source;
        // The observation held for the previous source is replaced before anything else. With a
        // null source, nothing is observed.
        observation_ = concurrency::Cancellable();
        if (!source_) return;
        // New pictures arrive on the source's thread; the screen draws again on the main actor.
        std::weak_ptr<NodeHandle> weak = node.handle();
        observation_ = source_->observeFrames([weak] {
            concurrency::MainActor::shared().post([weak] {
                auto handle = weak.lock();
                if (handle && handle->node) handle->node->setNeedsDisplay();
            });
        });
    }

    // Without a proposal the view asks for 10x10 points; any proposed dimension is taken as it is.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified({10, 10}); }

    void drawContent(Node& node, DrawContext& context) override {
        if (!source_) return;
        auto picture = source_->currentFrame();
        if (!picture) return;
        // The presented frame at the drawing time, so a moving view draws where it is shown.
        const Rect frame = node.presentedFrame(context.now);
        const Rect placed = placePicture({static_cast<double>(picture->width()), static_cast<double>(picture->height())},
                                         frame, node.elementAs<VideoElement>().mode);
        // The lengths of the transform's columns (a,b) and (c,d) give the point-to-pixel scale on
        // each axis, rotation included. At scale 2, a placed width of 150 points reports 300
        // pixels.
        const graphics::AffineTransform toPixels = context.canvas.transform();
        source_->drawnAtPixelSize(static_cast<int>(std::lround(std::hypot(toPixels.a, toPixels.b) * placed.width())),
                                  static_cast<int>(std::lround(std::hypot(toPixels.c, toPixels.d) * placed.height())));
        // The saver undoes the clip after drawing. The clip cuts the overflow of fill to the
        // view's frame.
        graphics::CanvasStateSaver saver(context.canvas);
        context.canvas.clip(frame);
        context.canvas.drawBitmap(*picture, placed);
    }
    // Without a source or a picture the view reports no content. Otherwise the fingerprint covers
    // the bitmap's address, its size and the mode.
    std::optional<DrawnContent> drawnContent(const Node& node, concurrency::TimePoint now) const override {
        if (!source_) return std::nullopt;
        const auto picture = source_->currentFrame();
        if (!picture) return std::nullopt;
        // A new picture may come in the same bitmap: the view asks for its area to be drawn
        // again when one arrives.
        return DrawnContent{node.presentedFrame(now), Fingerprint()
                                                          .add(static_cast<const void*>(picture.get()))
                                                          .add(picture->width())
                                                          .add(picture->height())
                                                          .add(static_cast<int>(node.elementAs<VideoElement>().mode))
                                                          .value()};
    }
    // Hits count anywhere in the presented frame, not only on the placed picture, and only while a
    // picture exists.
    bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const override {
        return source_ && source_->currentFrame() && node.presentedFrame(now).contains(point);
    }
    std::string kindName() const override { return "VideoView"; }

private:
    std::shared_ptr<FrameSource> source_;
    concurrency::Cancellable observation_;
};

// A new behavior starts with no source, so its first update subscribes whenever the element has
// one.
std::unique_ptr<Behavior> VideoElement::makeBehavior() const { return std::make_unique<VideoBehavior>(); }

}  // namespace
}  // namespace detail

View VideoView(std::shared_ptr<FrameSource> source, ContentMode mode) {
    return View(std::make_shared<detail::VideoElement>(std::move(source), mode));
}

}  // namespace ui
