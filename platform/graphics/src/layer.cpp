/*
 * Keeps a tree of layers holding model properties and keyframe animations, and derives what a
 * layer presents at a given time. Each layer owns its sublayers through shared pointers and points
 * back to its superlayer through a raw pointer, which the destructor and removeFromSuperlayer
 * clear. addAnimation admits only animations whose key path and every value type match one of four
 * properties, so presentation can read the values with std::get without a type mismatch. TextLayer
 * caches its text layout and drops the cache whenever the text or the style changes.
 */
#include "graphics/layer.hpp"

#include <algorithm>
#include <stdexcept>

#include "graphics/canvas.hpp"

namespace graphics {

namespace {

// Which value type each animatable key path takes.
bool acceptsValue(const std::string& keyPath, const AnimationValue& value) {
    // Each of the four key paths maps to exactly one alternative of AnimationValue.
    if (keyPath == "opacity") return std::holds_alternative<double>(value);
    if (keyPath == "position") return std::holds_alternative<Point>(value);
    if (keyPath == "transform") return std::holds_alternative<AffineTransform>(value);
    if (keyPath == "backgroundColor") return std::holds_alternative<Color>(value);
    return false;
}

}  // namespace

Layer::~Layer() {
    // Sublayers may outlive this layer through other owners, so their back pointers are cleared to
    // stop them reaching a destroyed superlayer.
    for (const auto& sublayer : sublayers_) sublayer->superlayer_ = nullptr;
}

Rect Layer::frame() const {
    // The position is the frame's centre in superlayer space; the bounds' origin plays no part.
    // Position (50, 40) with bounds size 20×10 gives a frame origin of (40, 35).
    return {{position_.x - bounds_.width() / 2, position_.y - bounds_.height() / 2}, bounds_.size};
}

void Layer::setFrame(const Rect& frame) {
    // Only the bounds' size changes; the bounds' origin is kept.
    bounds_.size = frame.size;
    position_ = frame.center();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer) {
    if (!layer) throw std::invalid_argument("cannot add a null sublayer");
    // Walks up from this layer. If the new layer is this layer or any ancestor, adding it would
    // make a cycle.
    for (const Layer* ancestor = this; ancestor != nullptr; ancestor = ancestor->superlayer_) {
        if (ancestor == layer.get()) throw std::invalid_argument("a layer cannot become a sublayer of itself or its own sublayer");
    }
    // Detaching first keeps a layer in at most one list. Re-adding a sublayer to the same
    // superlayer moves it to the end.
    layer->removeFromSuperlayer();
    layer->superlayer_ = this;
    sublayers_.push_back(std::move(layer));
}

void Layer::removeFromSuperlayer() {
    if (superlayer_ == nullptr) return;
    auto& siblings = superlayer_->sublayers_;
    const auto found = std::find_if(siblings.begin(), siblings.end(),
                                    [this](const std::shared_ptr<Layer>& sibling) { return sibling.get() == this; });
    // The back pointer is cleared even when the superlayer's list no longer holds this layer.
    superlayer_ = nullptr;
    if (found == siblings.end()) return;
    // Keeps this layer alive until it has left the list, even if the list held the last owner.
    const std::shared_ptr<Layer> self = *found;
    siblings.erase(found);
}

void Layer::addAnimation(KeyframeAnimation animation) {
    const std::string& keyPath = animation.keyPath;
    // This check is separate from acceptsValue so that an unknown key path is rejected even when
    // the animation has no values.
    if (keyPath != "opacity" && keyPath != "position" && keyPath != "transform" && keyPath != "backgroundColor") {
        throw std::invalid_argument("\"" + keyPath + "\" is not an animatable layer property");
    }
    for (const AnimationValue& value : animation.values) {
        if (!acceptsValue(keyPath, value)) {
            throw std::invalid_argument("a value for \"" + keyPath + "\" has the wrong type");
        }
    }
    // Animations are kept in the order added, and presentation applies them in that order.
    animations_.push_back(std::move(animation));
}

Layer::Presentation Layer::presentation(double time) const {
    // Starts from the model values. Each animation that yields a value at this time overrides its
    // property, so the last one added wins for a shared key path.
    Presentation shown{opacity_, position_, transform_, backgroundColor_};
    for (const KeyframeAnimation& animation : animations_) {
        const std::optional<AnimationValue> value = animation.valueAt(time);
        if (!value) continue;
        if (animation.keyPath == "opacity") {
            shown.opacity = std::get<double>(*value);
        } else if (animation.keyPath == "position") {
            shown.position = std::get<Point>(*value);
        } else if (animation.keyPath == "transform") {
            shown.transform = std::get<AffineTransform>(*value);
        } else if (animation.keyPath == "backgroundColor") {
            shown.backgroundColor = std::get<Color>(*value);
        }
    }
    return shown;
}

void Layer::drawContents(Canvas& canvas) const {
    // The base layer draws only its image contents, stretched to the bounds; without contents it
    // draws nothing.
    if (contents_) canvas.drawImage(*contents_, bounds_);
}

TextStyle TextLayer::defaultStyle() {
    TextStyle style;
    style.font = Font::system(36);
    style.color = Color::white();
    style.wraps = false;
    style.truncation = TruncationMode::none;
    return style;
}

void TextLayer::setString(std::string text) {
    text_ = std::move(text);
    // Drops the cached layout so that the next layout() call rebuilds it; each setter below does
    // the same.
    layout_.reset();
}

void TextLayer::setFont(Font font) {
    style_.font = std::move(font);
    layout_.reset();
}

void TextLayer::setForegroundColor(Color color) {
    style_.color = color;
    layout_.reset();
}

void TextLayer::setAlignment(TextAlignment alignment) {
    style_.alignment = alignment;
    layout_.reset();
}

void TextLayer::setWrapped(bool wrapped) {
    style_.wraps = wrapped;
    layout_.reset();
}

void TextLayer::setTruncation(TruncationMode truncation) {
    style_.truncation = truncation;
    layout_.reset();
}

// Builds the layout now rather than at the first draw.
void TextLayer::display() { layout(); }

const TextLayout& TextLayer::layout() const {
    // Also rebuilds the layout when the bounds' size has changed since the last build, because the
    // layout is made for that size.
    if (!layout_ || laidOutSize_ != bounds().size) {
        layout_.emplace(text_, style_, bounds().size);
        laidOutSize_ = bounds().size;
    }
    return *layout_;
}

void TextLayer::drawContents(Canvas& canvas) const {
    // Empty text skips building a layout at all.
    if (text_.empty()) return;
    layout().draw(canvas, bounds());
}

}  // namespace graphics
