/*
 * Keeps a composition's tracks, each with a list of segments ordered by start time; each segment
 * maps a target range to a range of a source asset track. insertTimeRange moves every segment at
 * or after the insertion point later by the inserted length, splits a segment that straddles that
 * point, and places the new segment there. Composition finds tracks by media type or ID, and gives
 * out new IDs one above the highest ID in use.
 */
#include "media/composition.hpp"

#include <algorithm>

#include "media/media_error.hpp"
#include "ready_value.hpp"

namespace media {

// The media types must match and neither time may be negative; an empty range does nothing. The
// range must start before the end of the source track, although it may run past that end.
void CompositionTrack::insertTimeRange(const TimeRange& range, const AssetTrack& track, Time at) {
    if (track.mediaType() != mediaType_) {
        throw MediaError(MediaError::invalidInsertion, "Cannot insert " + std::string(mediaTypeName(track.mediaType())) +
                                                           " into a " + std::string(mediaTypeName(mediaType_)) +
                                                           " track");
    }
    if (range.start() < Time::zero() || at < Time::zero()) {
        throw MediaError(MediaError::invalidInsertion, "Cannot insert at a time before zero");
    }
    if (range.isEmpty()) return;
    if (range.start() >= track.info().timeRange.end()) {
        throw MediaError(MediaError::invalidInsertion,
                         "The range " + range.description() + " starts after the end of " + track.description());
    }

    const Time length = range.duration();
    std::vector<CompositionTrackSegment> placed;
    placed.reserve(segments_.size() + 2);
    for (const CompositionTrackSegment& segment : segments_) {
        // For example, with segments [0,2) and [2,5), inserting 1 s at 3 keeps [0,2) as it is. It
        // splits [2,5) into [2,3) and [4,6), with the second part's source start moved 1 s later,
        // and puts the new segment at [3,4).
        if (segment.target.end() <= at) {
            placed.push_back(segment);
        } else if (segment.target.start() >= at) {
            placed.push_back({TimeRange(segment.target.start() + length, segment.target.duration()), segment.source,
                              segment.sourceRange});
        } else {
            // The insertion point falls inside this segment: its two parts go either side.
            const Time before = at - segment.target.start();
            const Time after = segment.target.duration() - before;
            placed.push_back({TimeRange(segment.target.start(), before), segment.source,
                              TimeRange(segment.sourceRange.start(), before)});
            placed.push_back({TimeRange(at + length, after), segment.source,
                              TimeRange(segment.sourceRange.start() + before, after)});
        }
    }
    placed.push_back({TimeRange(at, length), track, range});
    // The new segment was appended last, so sorting by start time restores the order that duration
    // relies on.
    std::sort(placed.begin(), placed.end(), [](const CompositionTrackSegment& a, const CompositionTrackSegment& b) {
        return a.target.start() < b.target.start();
    });
    segments_ = std::move(placed);
}

asio::awaitable<graphics::Size> CompositionTrack::loadNaturalSize() const {
    // The size comes from the first segment's source; an empty track gives a default Size.
    const graphics::Size size = segments_.empty() ? graphics::Size{} : segments_.front().source.info().naturalSize;
    return composition::readyValue(size);
}

// The end of the last segment, because the segments are kept sorted; gaps between segments count
// toward the duration.
Time CompositionTrack::duration() const { return segments_.empty() ? Time::zero() : segments_.back().target.end(); }

std::shared_ptr<CompositionTrack> Composition::addMutableTrack(MediaType mediaType, TrackID preferredTrackID) {
    // A negative preferred ID, or one already in use, gives nullptr. invalidTrackID asks for the
    // next free ID instead.
    if (preferredTrackID < 0 || (preferredTrackID != invalidTrackID && track(preferredTrackID))) return nullptr;
    const TrackID trackID = preferredTrackID == invalidTrackID ? nextFreeTrackID() : preferredTrackID;
    auto created = std::make_shared<CompositionTrack>(trackID, mediaType);
    tracks_.push_back(created);
    return created;
}

asio::awaitable<TrackID> Composition::unusedTrackID() const { return composition::readyValue(nextFreeTrackID()); }

std::vector<std::shared_ptr<CompositionTrack>> Composition::tracks(MediaType mediaType) const {
    std::vector<std::shared_ptr<CompositionTrack>> matching;
    for (const auto& candidate : tracks_) {
        if (candidate->mediaType() == mediaType) matching.push_back(candidate);
    }
    return matching;
}

std::shared_ptr<CompositionTrack> Composition::track(TrackID trackID) const {
    for (const auto& candidate : tracks_) {
        if (candidate->trackID() == trackID) return candidate;
    }
    return nullptr;
}

Time Composition::duration() const {
    Time longest = Time::zero();
    for (const auto& candidate : tracks_) longest = std::max(longest, candidate->duration());
    return longest;
}

TrackID Composition::nextFreeTrackID() const {
    TrackID highest = invalidTrackID;
    for (const auto& candidate : tracks_) highest = std::max(highest, candidate->trackID());
    // For example, tracks 1 and 5 give 6; with no tracks at all, the result is one above
    // invalidTrackID.
    return highest + 1;
}

}  // namespace media
