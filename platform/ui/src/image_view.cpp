/*
 * Implements the Image view, which shows either a picture looked up by name through
 * graphics::Image::named or one given directly. Image values share an immutable Description, and
 * resizable makes a copy with the flag set. The behaviour resolves the picture on update and sizes
 * to the picture's natural size, or to the proposal when resizable. It draws into the presented
 * frame and bumps a counter when the picture changes, so the drawn-content fingerprint follows it.
 */
#include "fingerprint.hpp"
#include "node.hpp"
#include "ui/image.hpp"

namespace ui {

struct Image::Description {
    std::string name;
    std::optional<graphics::Image> image;  // given directly
    bool resizable = false;
};

namespace detail {
namespace {

class ImageElement final : public Element {
public:
    explicit ImageElement(std::shared_ptr<const Image::Description> description)
        : description(std::move(description)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::shared_ptr<const Image::Description> description;
};

class ImageBehavior final : public Behavior {
public:
    void update(Node& node) override {
        // An image has no children; reconciling with an empty list removes any that are left.
        node.reconcileChildren({});
        const auto& description = *node.elementAs<ImageElement>().description;
        resizable_ = description.resizable;
        const auto previous = image_;
        if (description.image) {
            image_ = description.image;
            name_.clear();
            loaded_ = true;
        } else if (!loaded_ || description.name != name_) {
            name_ = description.name;
            image_ = graphics::Image::named(name_);
            loaded_ = true;
        }
        // Compares against the picture from before this update, so an update that resolves the
        // same picture leaves look_ and the digest as they were.
        if (!(image_ == previous)) ++look_;
    }

    Size sizeThatFits(Node&, ProposedSize proposal) override {
        const Size natural = image_ ? image_->size() : Size{};
        // A fixed image ignores the proposal; a resizable one takes the proposal, with the natural
        // size filling any unspecified dimension.
        return resizable_ ? proposal.replacingUnspecified(natural) : natural;
    }
    void drawContent(Node& node, DrawContext& context) override {
        if (!image_) return;
        const Rect frame = node.presentedFrame(context.now);
        if (frame.isEmpty()) return;
        context.canvas.drawImage(*image_, frame);
    }
    std::optional<DrawnContent> drawnContent(const Node& node, concurrency::TimePoint now) const override {
        if (!image_) return std::nullopt;
        // The digest depends only on look_, so it changes when the shown picture changes, not when
        // the frame moves.
        return DrawnContent{node.presentedFrame(now), Fingerprint().add(look_).value()};
    }
    bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const override {
        return image_ && node.presentedFrame(now).contains(point);
    }

    std::string kindName() const override { return "Image"; }
    // Empty when the image was given directly.
    std::optional<std::string> imageName() const override { return name_; }

private:
    std::string name_;
    std::optional<graphics::Image> image_;
    bool resizable_ = false;
    bool loaded_ = false;
    // Changes with the picture shown.
    std::uint64_t look_ = 0;
};

std::unique_ptr<Behavior> ImageElement::makeBehavior() const { return std::make_unique<ImageBehavior>(); }

}  // namespace
}  // namespace detail

Image::Image(std::string name) : Image(std::make_shared<const Description>(Description{std::move(name), {}, false})) {}

Image::Image(graphics::Image image)
    : Image(std::make_shared<const Description>(Description{{}, std::move(image), false})) {}

Image::Image(std::shared_ptr<const Description> description)
    : View(std::make_shared<detail::ImageElement>(description)), description_(std::move(description)) {}

// Copies the shared description instead of editing it, since other Image values may hold the same
// one.
Image Image::resizable() const {
    Description description = *description_;
    description.resizable = true;
    return Image(std::make_shared<const Description>(std::move(description)));
}

}  // namespace ui
