#pragma once

#include <functional>
#include <memory>

#include "concurrency/cancellable.hpp"
#include "graphics/bitmap.hpp"
#include "ui/view.hpp"

namespace ui {

// Pictures that change over time (a camera preview, a movie player): the latest upright
// picture, and a way to hear of new ones.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The latest picture; null while there is none.
    virtual std::shared_ptr<const graphics::Bitmap> currentFrame() const = 0;
    // Calls `onNewFrame` (from any thread) whenever a new picture is ready, until the returned
    // cancellable ends.
    virtual concurrency::Cancellable observeFrames(std::function<void()> onNewFrame) = 0;
    // Tells the source how many pixels wide and high its picture is drawn now (on the main
    // actor, at each drawing). A source may make its next pictures that size, sparing the
    // drawing a scaling; the picture's shape is what it is either way.
    virtual void drawnAtPixelSize(int /*width*/, int /*height*/) {}
};

// Shows the pictures of `source` in the frame it is offered: fitted whole (fit) or covering the
// frame and cropped to it (fill). Nothing is drawn while there is no picture.
View VideoView(std::shared_ptr<FrameSource> source, ContentMode mode);

}  // namespace ui
