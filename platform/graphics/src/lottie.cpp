/*
 * Loads Lottie animations through rlottie and draws their frames onto a canvas. LottieAnimation is
 * a handle that shares one Model, so copies share the loaded animation and its cached rendering. A
 * handle without a model reports zero size, frames, rate and duration and draws nothing. fromFile
 * checks the file, size and frame count before making a Model, and named resolves a bundle
 * resource and caches the result per bundle and name. draw fits the animation into the frame,
 * keeping its aspect ratio, sizes the bitmap to the canvas transform's scale, and asks the Model
 * for that frame.
 */
#include "graphics/lottie.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>

#include <rlottie.h>

#include "foundation/logger.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"

namespace graphics {

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Lottie");
    return logger;
}

// The largest rendering made of one frame, in pixels along each side.
constexpr int largestRendering = 4096;

Rect aspectFit(Size content, const Rect& frame) {
    // The smaller of the two scales keeps the whole content inside. Content 100×50 in a 200×200
    // frame scales by 2 to 200×100, centred with 50 above and 50 below. The content size is never
    // zero, because fromFile rejects such animations.
    const double scale = std::min(frame.width() / content.width, frame.height() / content.height);
    const Size fitted{content.width * scale, content.height * scale};
    return {{frame.midX() - fitted.width / 2, frame.midY() - fitted.height / 2}, fitted};
}

}  // namespace

// One loaded animation and its latest rendering. rlottie's animation is not safe for use
// from two threads at once, so every use holds the mutex.
class LottieAnimation::Model {
public:
    explicit Model(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {
        std::size_t width = 0, height = 0;
        animation_->size(width, height);
        size_ = {static_cast<double>(width), static_cast<double>(height)};
        frameCount_ = static_cast<int>(animation_->totalFrame());
        frameRate_ = animation_->frameRate();
        // The last frame is shown for a frame's time too: duration = frames ÷ rate.
        duration_ = frameRate_ > 0 ? frameCount_ / frameRate_ : 0;
    }

    Size size() const { return size_; }
    int frameCount() const { return frameCount_; }
    double frameRate() const { return frameRate_; }
    double duration() const { return duration_; }

    int frameAt(double progress) {
        std::lock_guard lock(mutex_);
        // Progress is clamped to 0..1 before rlottie maps it to a frame index.
        return static_cast<int>(animation_->frameAtPos(std::clamp(progress, 0.0, 1.0)));
    }

    std::shared_ptr<const Bitmap> render(int frame, int width, int height) {
        std::lock_guard lock(mutex_);
        // Only one rendering is cached. The same frame at the same pixel size returns it without
        // drawing; any other request replaces it, while callers still holding the old bitmap keep
        // it through their shared pointers.
        if (rendering_ && renderedFrame_ == frame && rendering_->width() == width && rendering_->height() == height) {
            return rendering_;
        }
        // rlottie draws premultiplied ARGB in native-endian 32-bit words: cairo's ARGB32.
        auto bitmap = std::make_shared<Bitmap>(width, height);
        rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(bitmap->data()), static_cast<std::size_t>(width),
                                 static_cast<std::size_t>(height), static_cast<std::size_t>(bitmap->stride()));
        animation_->renderSync(static_cast<std::size_t>(frame), surface, true);
        // Marks the pixels as changed after rlottie has written straight into the bitmap's buffer.
        bitmap->markDirty();
        rendering_ = bitmap;
        renderedFrame_ = frame;
        return rendering_;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<rlottie::Animation> animation_;
    Size size_;
    int frameCount_ = 0;
    double frameRate_ = 0;
    double duration_ = 0;
    std::shared_ptr<const Bitmap> rendering_;
    // A value of -1 together with a null rendering_ means that nothing is cached yet.
    int renderedFrame_ = -1;
};

LottieAnimation LottieAnimation::fromFile(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) {
        log().error("No animation file at %s", path.string());
        return {};
    }
    std::unique_ptr<rlottie::Animation> animation = rlottie::Animation::loadFromFile(path.string(), false);
    if (!animation) {
        log().error("Cannot read the animation %s", path.string());
        return {};
    }
    std::size_t width = 0, height = 0;
    animation->size(width, height);
    // A zero size would make aspectFit divide by zero, and an animation with no frames has nothing
    // to draw.
    if (width == 0 || height == 0 || animation->totalFrame() == 0) {
        log().error("The animation %s has no size or no frames", path.string());
        return {};
    }
    return LottieAnimation(std::make_shared<Model>(std::move(animation)));
}

LottieAnimation LottieAnimation::named(std::string_view name, const foundation::Bundle& bundle) {
    static std::mutex mutex;
    // Never destroyed: other threads may still use it while the process exits.
    static std::map<std::string, LottieAnimation>& cache = *new std::map<std::string, LottieAnimation>();

    // The key joins the bundle's resource path and the name with a newline, so the same name in
    // two bundles gets two entries.
    const std::string key = bundle.resourcePath().string() + '\n' + std::string(name);
    std::lock_guard lock(mutex);
    // Returns a copy of the handle that shares the cached Model.
    if (auto found = cache.find(key); found != cache.end()) return found->second;

    // A name ending in ".json" and longer than that suffix is looked up as given; other names get
    // the json extension. "spinner" and "spinner.json" reach the same file but are cached under
    // different keys.
    const bool hasExtension = name.size() > 5 && name.substr(name.size() - 5) == ".json";
    const std::optional<foundation::URL> url = hasExtension ? bundle.url(name) : bundle.url(name, "json");
    LottieAnimation animation;
    if (!url) {
        log().error("No animation named %s in %s", std::string(name), bundle.resourcePath().string());
    } else {
        animation = fromFile(url->path());
    }
    // Failures are cached too, as empty handles, so a missing resource is looked up and logged
    // only once per key.
    cache.emplace(key, animation);
    return animation;
}

Size LottieAnimation::size() const { return model_ ? model_->size() : Size{}; }
int LottieAnimation::frameCount() const { return model_ ? model_->frameCount() : 0; }
double LottieAnimation::frameRate() const { return model_ ? model_->frameRate() : 0; }
double LottieAnimation::duration() const { return model_ ? model_->duration() : 0; }
int LottieAnimation::frameAt(double progress) const { return model_ ? model_->frameAt(progress) : 0; }

void LottieAnimation::draw(Canvas& canvas, const Rect& frame, double progress) const {
    if (!model_ || frame.isEmpty()) return;
    const Rect fitted = aspectFit(model_->size(), frame);
    const AffineTransform transform = canvas.transform();
    // Rounds each side up to whole pixels and keeps it between 1 and 4096.
    auto pixels = [](double length) { return std::clamp(static_cast<int>(std::ceil(length)), 1, largestRendering); };
    // The length of each transformed axis vector is the canvas's scale along that axis. A 2× scale
    // on a 100-point-wide fit gives a 200-pixel-wide bitmap, so the bitmap matches device pixels.
    const int width = pixels(std::hypot(transform.a, transform.b) * fitted.width());
    const int height = pixels(std::hypot(transform.c, transform.d) * fitted.height());
    const std::shared_ptr<const Bitmap> rendering = model_->render(model_->frameAt(progress), width, height);
    // The bitmap is drawn into the fitted rectangle in user space, so the canvas scale brings it
    // back to its pixel size.
    canvas.drawBitmap(*rendering, fitted);
}

}  // namespace graphics
