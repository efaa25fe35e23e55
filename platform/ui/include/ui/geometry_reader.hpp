#pragma once

#include <functional>

#include "ui/view.hpp"

namespace ui {

// What a geometry reader knows of the space it was given.
struct GeometryProxy {
    Size size;
    // How far the unsafe areas of the screen reach into or touch each edge of the reader.
    EdgeInsets safeAreaInsets;
    // The reader's frame on the screen.
    Rect frame;
};

// Takes all the space it is offered and builds its content from that space; the content is
// placed at the reader's top-leading corner.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

}  // namespace ui
