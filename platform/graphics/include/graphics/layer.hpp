#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/color.hpp"
#include "graphics/font.hpp"
#include "graphics/geometry.hpp"
#include "graphics/image.hpp"
#include "graphics/keyframe_animation.hpp"
#include "graphics/text.hpp"

namespace graphics {

class Canvas;

// One node of a layer tree: a rectangle with a background colour, an image as contents and
// sublayers, drawn by a LayerRenderer at any time of its animations.
//
// Geometry: `bounds` is the layer's own coordinate space (its size and the coordinates of its
// top-left corner); `position` is where the centre of the bounds lies in the superlayer's space;
// `transform` turns, scales or moves the layer about that centre. `frame` is the bounds' box in
// the superlayer's space. A layer's space has the same orientation as its superlayer's, unless
// its geometry is flipped: its y axis then runs the other way. Contents and text are always
// drawn upright.
//
// Not thread-safe: build a tree on one thread, then render it (on that thread or another).
class Layer {
public:
    Layer() = default;
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // The bounds' box in the superlayer's space (without the transform's turning or scaling).
    Rect frame() const;
    // Sets the size of the bounds and the position so that the box lies at `frame`.
    void setFrame(const Rect& frame);
    const Rect& bounds() const { return bounds_; }
    void setBounds(const Rect& bounds) { bounds_ = bounds; }
    Point position() const { return position_; }
    void setPosition(Point position) { position_ = position; }
    const AffineTransform& transform() const { return transform_; }
    void setTransform(const AffineTransform& transform) { transform_ = transform; }

    // Applies to the layer and its sublayers as one group.
    double opacity() const { return opacity_; }
    void setOpacity(double opacity) { opacity_ = opacity; }
    // Whether the contents and the sublayers are cut off at the bounds.
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    bool isGeometryFlipped() const { return geometryFlipped_; }
    void setGeometryFlipped(bool flipped) { geometryFlipped_ = flipped; }
    const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<Color> color) { backgroundColor_ = color; }
    // Stretched over the bounds. A layer's own drawing (background, contents, text) never
    // reaches beyond its bounds; sublayers do unless the layer masks to its bounds.
    const std::optional<Image>& contents() const { return contents_; }
    void setContents(std::optional<Image> image) { contents_ = std::move(image); }

    // Sublayers are drawn in order, the last one in front. Adding a layer takes it from its
    // former superlayer; adding the layer itself or one of its ancestors throws
    // std::invalid_argument.
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
    void addSublayer(std::shared_ptr<Layer> layer);
    void removeFromSuperlayer();
    Layer* superlayer() const { return superlayer_; }

    // Adds an animation. Throws std::invalid_argument when the key path is not an animatable
    // property or a value does not have the property's type.
    void addAnimation(KeyframeAnimation animation);
    void removeAllAnimations() { animations_.clear(); }
    const std::vector<KeyframeAnimation>& animations() const { return animations_; }

    // The animatable properties as they show at `time`: each one's model value unless an
    // animation acts on it then (the last added animation wins).
    struct Presentation {
        double opacity = 1;
        Point position;
        AffineTransform transform;
        std::optional<Color> backgroundColor;
    };
    Presentation presentation(double time) const;

    // Draws the layer's own contents (not its background or sublayers) in its bounds, in a
    // space whose y axis points down. The renderer calls it.
    virtual void drawContents(Canvas& canvas) const;

private:
    Rect bounds_;
    Point position_;
    AffineTransform transform_;
    double opacity_ = 1;
    bool masksToBounds_ = false;
    bool geometryFlipped_ = false;
    std::optional<Color> backgroundColor_;
    std::optional<Image> contents_;
    std::vector<std::shared_ptr<Layer>> sublayers_;
    Layer* superlayer_ = nullptr;
    std::vector<KeyframeAnimation> animations_;
};

// A layer that shows a plain text, laid out in its bounds' width from its top edge. Lines are
// aligned in the bounds; with wrapping off the text stays on one line. Like all of a layer's
// own drawing, the text is cut off at the bounds. Defaults: the system font at 36, white, one
// line, never truncated.
class TextLayer : public Layer {
public:
    const std::string& string() const { return text_; }
    void setString(std::string text);
    const Font& font() const { return style_.font; }
    void setFont(Font font);
    Color foregroundColor() const { return style_.color; }
    void setForegroundColor(Color color);
    TextAlignment alignment() const { return style_.alignment; }
    void setAlignment(TextAlignment alignment);
    bool isWrapped() const { return style_.wraps; }
    void setWrapped(bool wrapped);
    TruncationMode truncation() const { return style_.truncation; }
    void setTruncation(TruncationMode truncation);

    // Lays the text out now for the present bounds; otherwise it is laid out when first drawn.
    // The layout is kept until the text, its settings or the bounds' size change.
    void display();

    void drawContents(Canvas& canvas) const override;

private:
    const TextLayout& layout() const;

    std::string text_;
    TextStyle style_ = defaultStyle();
    mutable std::optional<TextLayout> layout_;
    mutable Size laidOutSize_;

    static TextStyle defaultStyle();
};

}  // namespace graphics
