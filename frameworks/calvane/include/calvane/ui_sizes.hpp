#pragma once

namespace calvane {

// Two widths measured on the translation screen, in points: the hero picture (the avatar) and
// the frame it is shown in. Only their ratio matters: it is the share of the template movie's
// width that the hero picture takes. Any values are accepted.
struct UISizes {
    UISizes(double hero, double frame) : hero(hero), frame(frame) {}

    double hero;
    double frame;
};

}  // namespace calvane
