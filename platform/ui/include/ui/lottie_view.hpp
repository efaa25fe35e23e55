#pragma once

#include <string>

#include "ui/view.hpp"

namespace ui {

// How a Lottie view plays: looping from its start for ever (from the moment it is shown or
// set to loop), or standing at a progress.
struct LottiePlayback {
    enum class Mode { looping, paused };
    Mode mode = Mode::looping;
    double progress = 0;  // paused: the progress shown (0 = first frame, 1 = last)

    static LottiePlayback looping() { return {Mode::looping, 0}; }
    static LottiePlayback paused(double progress = 0) { return {Mode::paused, progress}; }
    bool operator==(const LottiePlayback&) const = default;
};

// A Lottie animation of the main bundle ("pulse.json", or the name without ".json"), loaded
// through the shared animation cache and drawn fitted (aspect fit) in the frame it is offered.
// A missing animation draws nothing.
View LottieView(std::string name, LottiePlayback playback = LottiePlayback::looping());

}  // namespace ui
