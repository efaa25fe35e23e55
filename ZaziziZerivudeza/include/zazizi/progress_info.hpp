#pragma once

#include <cstddef>
#include <string>

#include "zazizi/document.hpp"

namespace zazizi::onboarding {

// One screen of a run as the host's builders see it: where it stands among the run's screens,
// and in which section. A screen without a section, or whose section no section of the document
// has, counts no sections: sectionCount 0, currentSectionIndex 0, an empty title.
struct ProgressInfo {
    std::size_t screenCount = 0;
    std::size_t currentScreenIndex = 0;
    Screen currentScreen;
    std::size_t sectionCount = 0;
    std::size_t currentSectionIndex = 0;
    std::string currentSectionTitle;

    // The progress info of the run's screen at `index` (which must be one of its screens).
    static ProgressInfo of(const Container& run, std::size_t index);

    bool operator==(const ProgressInfo&) const = default;
};

}  // namespace zazizi::onboarding
