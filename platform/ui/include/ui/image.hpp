#pragma once

#include <string>

#include "graphics/image.hpp"
#include "ui/view.hpp"

namespace ui {

// A picture: by its natural size in points, or, once resizable, stretched over the frame it
// is given (combine with aspectRatio or scaledToFit/scaledToFill to keep its proportions).
// A named image that the bundle lacks draws nothing, in a frame of its own size (zero when
// not resizable).
class Image : public View {
public:
    // An image of the main bundle, by name (see graphics::Image::named).
    explicit Image(std::string name);
    explicit Image(graphics::Image image);

    Image resizable() const;

    // What the view holds (internal).
    struct Description;

private:
    explicit Image(std::shared_ptr<const Description> description);
    std::shared_ptr<const Description> description_;
};

}  // namespace ui
