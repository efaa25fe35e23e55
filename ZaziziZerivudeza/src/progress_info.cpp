/*
 * Builds progress info for the screen at index, where at throws when it is out of range; section
 * count, index and title are filled only when the screen names a section found in the run.
 */
#include "zazizi/progress_info.hpp"

namespace zazizi::onboarding {

ProgressInfo ProgressInfo::of(const Container& run, std::size_t index) {
    ProgressInfo info;
    info.screenCount = run.screens.size();
    info.currentScreenIndex = index;
    info.currentScreen = run.screens.at(index);
    if (!info.currentScreen.section) return info;
    for (std::size_t section = 0; section < run.sections.size(); ++section) {
        if (run.sections[section].id != *info.currentScreen.section) continue;
        info.sectionCount = run.sections.size();
        info.currentSectionIndex = section;
        info.currentSectionTitle = run.sections[section].title;
        break;
    }
    return info;
}

}  // namespace zazizi::onboarding
