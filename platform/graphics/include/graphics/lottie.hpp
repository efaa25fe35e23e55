#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/bundle.hpp"
#include "graphics/geometry.hpp"

namespace graphics {

class Canvas;

// A vector animation in the Lottie JSON format, played with rlottie. An animation that could
// not be loaded is empty: it has no size or frames and draws nothing. Copies share the loaded
// animation; it can be drawn from any thread.
class LottieAnimation {
public:
    LottieAnimation() = default;

    // Loads "<name>" (a full file name such as "pulse.json") or "<name>.json" from the bundle
    // through the shared animation cache: each name is looked up once. A missing or broken
    // file is logged that once and gives an empty animation.
    static LottieAnimation named(std::string_view name,
                                 const foundation::Bundle& bundle = foundation::Bundle::main());
    // Loads a file, bypassing the cache. Missing or broken: logged, empty.
    static LottieAnimation fromFile(const std::filesystem::path& path);

    bool isEmpty() const { return model_ == nullptr; }
    explicit operator bool() const { return !isEmpty(); }

    // The animation's own canvas size, its frame count, frame rate and duration in seconds.
    Size size() const;
    int frameCount() const;
    double frameRate() const;
    double duration() const;
    // The frame shown at `progress` (0 is the first frame, 1 the last; clamped).
    int frameAt(double progress) const;

    // Draws the frame at `progress`, fitted into `frame` with its aspect ratio kept and centred.
    void draw(Canvas& canvas, const Rect& frame, double progress) const;

    class Model;

private:
    explicit LottieAnimation(std::shared_ptr<Model> model) : model_(std::move(model)) {}
    std::shared_ptr<Model> model_;
};

}  // namespace graphics
