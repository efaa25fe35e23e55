#pragma once

#include <string>

#include "foundation/url.hpp"

namespace quimbel {

// What an advanced translation made: the two result movies in the Documents folder, the text
// they show and how long the translation took.
struct AdvancedTranslationResult {
    foundation::URL ui;     // "translation-ui.mov", played in the app
    foundation::URL share;  // "translation-share.mov", with the watermark, for sharing
    std::string phrase;     // the final transcript (human mode) or the chosen phrase (pet mode)
    double duration = 0;    // seconds from the start of the translation to the start of processing
};

}  // namespace quimbel
