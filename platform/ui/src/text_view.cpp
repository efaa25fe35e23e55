/*
 * Implements Text. The behaviour derives a text style from the environment, measures by laying out
 * the string within proposed sizes, and keeps those layouts in a small cache. It places the layout
 * measured for the frame and draws it. An update that changes the string or style clears the
 * cached layouts and bumps a counter. drawnContent hashes that counter with the frame into its
 * key, so snapshots see the change.
 */
#include <algorithm>
#include <cmath>

#include "fingerprint.hpp"
#include "node.hpp"
#include "ui/text.hpp"

namespace ui {

namespace detail {
namespace {

class TextElement final : public Element {
public:
    explicit TextElement(std::string content) : content(std::move(content)) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::string content;
};

graphics::TextStyle styleOf(const Environment& environment) {
    graphics::TextStyle style;
    style.font = environment.font;
    // A flat colour is used as is. A gradient contributes its first stop's colour, and an empty
    // gradient leaves the default colour.
    if (const auto* color = environment.foregroundStyle.color()) {
        style.color = *color;
    } else if (const auto* gradient = std::get_if<graphics::LinearGradient>(&environment.foregroundStyle.paint)) {
        if (!gradient->stops.empty()) style.color = gradient->stops.front().color;
    } else if (const auto* gradient = std::get_if<graphics::EllipticalGradient>(&environment.foregroundStyle.paint)) {
        if (!gradient->stops.empty()) style.color = gradient->stops.front().color;
    }
    style.tracking = environment.tracking;
    style.alignment = environment.multilineTextAlignment;
    // Text wraps unless the line limit is exactly 1. No limit becomes 0, and negative limits are
    // raised to 0.
    style.wraps = environment.lineLimit.value_or(0) != 1;
    style.lineLimit = std::max(0, environment.lineLimit.value_or(0));
    style.truncation = environment.truncationMode;
    style.minimumScaleFactor = environment.minimumScaleFactor;
    return style;
}

// Layouts a text keeps for the sizes it was measured in.
constexpr std::size_t maximumLayouts = 24;

double limit(std::optional<double> length) {
    // An absent, infinite or NaN length becomes unbounded, and -5 becomes 0.
    return length && std::isfinite(*length) ? std::max(0.0, *length) : infinity;
}

class TextBehavior final : public Behavior {
public:
    void update(Node& node) override {
        node.reconcileChildren({});
        const auto& content = node.elementAs<TextElement>().content;
        graphics::TextStyle style = styleOf(node.environment());
        // Every style field that layout reads is compared. Any change in them or in the string
        // invalidates the cached layouts and the placed one.
        if (content != content_ || !(style.font == style_.font) || !(style.color == style_.color) ||
            style.tracking != style_.tracking || style.alignment != style_.alignment || style.wraps != style_.wraps ||
            style.lineLimit != style_.lineLimit || style.truncation != style_.truncation ||
            style.minimumScaleFactor != style_.minimumScaleFactor) {
            content_ = content;
            style_ = std::move(style);
            layouts_.clear();
            placed_.reset();
            // Bumping look_ changes the key drawnContent reports, so snapshots record the text as
            // changed.
            ++look_;
        }
    }

    Size sizeThatFits(Node&, ProposedSize proposal) override {
        // Unspecified or infinite proposals measure the text unbounded in that direction.
        return layout({limit(proposal.width), limit(proposal.height)}).size();
    }

    // Placing reuses the layout measured for the frame's size when it is cached.
    void placeChildren(Node& node, const LayoutContext&) override { placed_ = layout(node.frame().size); }

    void drawContent(Node& node, DrawContext& context) override {
        if (placed_) placed_->draw(context.canvas, node.presentedFrame(context.now));
    }
    std::optional<DrawnContent> drawnContent(const Node& node, concurrency::TimePoint now) const override {
        if (!placed_) return std::nullopt;
        const Rect frame = node.presentedFrame(now);
        // The lines sit at the frame's top, placed across it by the alignment, and may pass its
        // edges; glyphs reach a little beyond their lines.
        const Size size = placed_->size();
        double across = 0;
        if (style_.alignment == graphics::TextAlignment::center) across = (frame.width() - size.width) / 2;
        if (style_.alignment == graphics::TextAlignment::trailing) across = frame.width() - size.width;
        const double overhang = style_.font.size / 2;
        // The covered area spans the frame and the aligned lines, grown by half the font size on
        // each side: 8 points for a 16-point font.
        Rect covered = frame.unionWith(Rect(frame.minX() + across, frame.minY(), size.width, size.height))
                           .insetBy(-overhang, -overhang);
        if (style_.shadow) {
            // A shadow radius of 5 gives a reach of 12, and a negative radius gives 4.
            const double reach = 1.6 * std::max(0.0, style_.shadow->radius) + 4;
            covered = covered.unionWith(
                covered.offsetBy(style_.shadow->offset.x, style_.shadow->offset.y).insetBy(-reach, -reach));
        }
        return DrawnContent{covered, Fingerprint().add(look_).add(frame).value()};
    }
    bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const override {
        // An empty string is never hit, even inside its frame.
        return !content_.empty() && node.presentedFrame(now).contains(point);
    }

    std::string kindName() const override { return "Text"; }
    std::optional<std::string> text() const override { return content_; }
    const graphics::TextStyle& style() const { return style_; }

private:
    // The layout within a size: the one measured for it, or one measured for a size it takes
    // exactly (the frame a parent gives after measuring).
    graphics::TextLayout layout(Size within) {
        // Stacks ask a text for its size under a handful of proposals in every layout; the
        // layouts are kept, the most recently used last.
        for (auto entry = layouts_.begin(); entry != layouts_.end(); ++entry) {
            // A layout also matches when its own measured size equals the request. After
            // measuring, a parent places the text in the size it returned, and that frame finds
            // the same layout.
            if (entry->first == within || entry->second.size() == within) {
                // Moves the match to the end, which holds the most recently used layout.
                std::rotate(entry, entry + 1, layouts_.end());
                return layouts_.back().second;
            }
        }
        graphics::TextLayout made(content_, style_, within);
        // When the cache is full, the least recently used layout at the front is dropped.
        if (layouts_.size() >= maximumLayouts) layouts_.erase(layouts_.begin());
        layouts_.emplace_back(within, made);
        return made;
    }

    std::string content_;
    graphics::TextStyle style_;
    std::vector<std::pair<Size, graphics::TextLayout>> layouts_;
    std::optional<graphics::TextLayout> placed_;
    // Changes with the text or its style.
    std::uint64_t look_ = 0;
};

std::unique_ptr<Behavior> TextElement::makeBehavior() const { return std::make_unique<TextBehavior>(); }

}  // namespace

graphics::TextStyle textStyleOf(const Node& node) {
    // A Text node reports the style it laid out with. Any other node gets the style its
    // environment implies.
    if (auto* text = dynamic_cast<const TextBehavior*>(&node.behavior())) return text->style();
    return styleOf(node.environment());
}

}  // namespace detail

Text::Text(std::string content) : View(std::make_shared<detail::TextElement>(std::move(content))) {}

}  // namespace ui
