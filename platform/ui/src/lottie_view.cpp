/*
 * LottieView draws a named Lottie animation, and its node has no children. The behavior reloads
 * the animation whenever the name changes, and it tracks the playback mode and the time looping
 * started. progress turns the current time into a position in the animation, or returns the fixed
 * position when paused. Drawing, hit testing and the drawn-content fingerprint all use the frame
 * presented at the given time. nextFrame gives the time at which the shown animation frame next
 * changes.
 */
#include <cmath>

#include "fingerprint.hpp"
#include "graphics/lottie.hpp"
#include "node.hpp"
#include "ui/lottie_view.hpp"

namespace ui {

namespace detail {
namespace {

class LottieElement final : public Element {
public:
    LottieElement(std::string name, LottiePlayback playback) : name(std::move(name)), playback(playback) {}
    std::unique_ptr<Behavior> makeBehavior() const override;
    std::string name;
    LottiePlayback playback;
};

class LottieBehavior final : public Behavior {
public:
    void update(Node& node) override {
        // Passing an empty list leaves the node with no children.
        node.reconcileChildren({});
        const auto& element = node.elementAs<LottieElement>();
        // The animation is loaded on the first update and again only when the name changes.
        if (!loaded_ || element.name != name_) {
            name_ = element.name;
            animation_ = graphics::LottieAnimation::named(name_);
            loaded_ = true;
        }
        // Only a switch into looping resets the start time. An animation that stays looping keeps
        // running from where it is.
        const bool startsLooping = element.playback.mode == LottiePlayback::Mode::looping &&
                                   playback_.mode != LottiePlayback::Mode::looping;
        playback_ = element.playback;
        if (startsLooping) start_ = node.screen().now();
    }

    // Every time it comes into view, a looping animation starts from its beginning.
    void didAppear(Node& node) override { start_ = node.screen().now(); }

    // Unspecified axes take the animation's natural size.
    Size sizeThatFits(Node&, ProposedSize proposal) override { return proposal.replacingUnspecified(animation_.size()); }

    void drawContent(Node& node, DrawContext& context) override {
        if (animation_.isEmpty()) return;
        animation_.draw(context.canvas, node.presentedFrame(context.now), progress(context.now));
    }
    bool hitsContent(const Node& node, Point point, concurrency::TimePoint now) const override {
        return !animation_.isEmpty() && node.presentedFrame(now).contains(point);
    }
    std::optional<DrawnContent> drawnContent(const Node& node, concurrency::TimePoint now) const override {
        if (animation_.isEmpty()) return std::nullopt;
        return DrawnContent{node.presentedFrame(now),
                            Fingerprint().add(std::string_view(name_)).add(animation_.frameAt(progress(now))).value()};
    }
    bool isAnimating(const Node& node, concurrency::TimePoint) const override {
        return playback_.mode == LottiePlayback::Mode::looping && !animation_.isEmpty() && node.isActive();
    }
    // The animation has frames of its own: the picture changes only when the next one is due.
    concurrency::TimePoint nextFrame(const Node&, concurrency::TimePoint now) const override {
        const double rate = animation_.frameRate();
        // Without a positive frame rate, the next frame is taken to be due now.
        if (!(rate > 0)) return now;
        const auto frameTime = std::chrono::duration<double>(1 / rate);
        const int shown = animation_.frameAt(progress(now));
        auto later = [&](double frames) {
            return now + std::chrono::duration_cast<concurrency::Duration>(frameTime * frames);
        };
        // Example: if the frame shown at now plus one frame time matches the current one, the next
        // change is assumed to be then. Otherwise twelve halvings narrow it to 1/4096 of a frame
        // time, returning the earliest point known to differ.
        if (animation_.frameAt(progress(later(1))) == shown) return later(1);
        // The change lies within the next frame's time: find it to a small fraction of it.
        double unchanged = 0, changed = 1;
        for (int step = 0; step < 12; ++step) {
            const double middle = (unchanged + changed) / 2;
            (animation_.frameAt(progress(later(middle))) == shown ? unchanged : changed) = middle;
        }
        return later(changed);
    }

    std::string kindName() const override { return "LottieView"; }
    std::optional<std::string> imageName() const override { return name_; }

    double progress(concurrency::TimePoint now) const {
        // Paused playback shows its stored progress regardless of time.
        if (playback_.mode == LottiePlayback::Mode::paused) return playback_.progress;
        const double duration = animation_.duration();
        if (!(duration > 0)) return 0;
        const double elapsed = start_ ? secondsBetween(*start_, now) : 0;
        // Example: duration 2 s and 5 s elapsed give fmod(2.5, 1) = 0.5. Time before the start
        // counts as 0, as does a missing start.
        return std::fmod(std::max(0.0, elapsed) / duration, 1.0);
    }

private:
    std::string name_;
    bool loaded_ = false;
    graphics::LottieAnimation animation_;
    LottiePlayback playback_ = LottiePlayback::paused(0);
    std::optional<concurrency::TimePoint> start_;
};

std::unique_ptr<Behavior> LottieElement::makeBehavior() const { return std::make_unique<LottieBehavior>(); }

}  // namespace
}  // namespace detail

View LottieView(std::string name, LottiePlayback playback) {
    return View(std::make_shared<detail::LottieElement>(std::move(name), playback));
}

}  // namespace ui
