/*
 * Keeps a layer's transforms sorted by start time, and a lookup returns the last transform set at
 * or before the asked time.
 */
#include "media/video_composition.hpp"

#include <algorithm>

namespace media {

void VideoCompositionLayerInstruction::setTransform(const graphics::AffineTransform& transform, Time time) {
    auto later = std::find_if(transforms_.begin(), transforms_.end(),
                              [&](const auto& entry) { return entry.first >= time; });
    // An equal time overwrites the entry, so times stay unique; otherwise inserting before the
    // first later entry keeps the list sorted.
    if (later != transforms_.end() && later->first == time) {
        later->second = transform;
    } else {
        transforms_.insert(later, {time, transform});
    }
}

graphics::AffineTransform VideoCompositionLayerInstruction::transform(Time time) const {
    // Before the first entry, or with no entries, the default-constructed transform comes back.
    graphics::AffineTransform current;
    for (const auto& [from, transform] : transforms_) {
        if (from > time) break;
        current = transform;
    }
    return current;
}

}  // namespace media
