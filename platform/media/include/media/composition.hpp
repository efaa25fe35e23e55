#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <asio/awaitable.hpp>

#include "graphics/geometry.hpp"
#include "media/asset.hpp"
#include "media/media_type.hpp"
#include "media/time.hpp"

namespace media {

// A stretch of a composition track that plays part of an asset's track.
struct CompositionTrackSegment {
    // Where it lies on the composition's timeline.
    TimeRange target;
    AssetTrack source;
    // The part of the source track it plays, as long as `target`.
    TimeRange sourceRange;
};

// One track of a composition: segments of asset tracks laid on a timeline; what lies between
// them is empty (black picture, silence). Built on one executor, then read by an export.
class CompositionTrack {
public:
    CompositionTrack(TrackID trackID, MediaType mediaType) : trackID_(trackID), mediaType_(mediaType) {}

    TrackID trackID() const { return trackID_; }
    MediaType mediaType() const { return mediaType_; }

    // Inserts `range` of `track` at `at`. Whatever lay at or after `at` moves later by the
    // range's duration; a segment that spans `at` is split there; a gap before `at` stays
    // empty. Where the range reaches past the end of the source track's media, a picture holds
    // its last frame and a sound is silent. Throws MediaError (invalidInsertion) when the track
    // carries the other media type, or `range` or `at` starts before zero, or `range` starts
    // at or after the end of the source track's media. An empty range inserts nothing.
    void insertTimeRange(const TimeRange& range, const AssetTrack& track, Time at);

    const graphics::AffineTransform& preferredTransform() const { return preferredTransform_; }
    void setPreferredTransform(const graphics::AffineTransform& transform) { preferredTransform_ = transform; }

    // The natural size of the first segment's source track (zero while the track is empty).
    asio::awaitable<graphics::Size> loadNaturalSize() const;

    // In timeline order, not overlapping.
    const std::vector<CompositionTrackSegment>& segments() const { return segments_; }
    // The end of the last segment (zero while the track is empty).
    Time duration() const;

private:
    TrackID trackID_;
    MediaType mediaType_;
    graphics::AffineTransform preferredTransform_;
    std::vector<CompositionTrackSegment> segments_;
};

// A movie put together from parts of assets, track by track. Not thread-safe: build it on one
// executor, then hand it to an export.
class Composition {
public:
    // A new empty track. With invalidTrackID the composition picks the identifier; nothing
    // when the asked-for identifier is negative or already used.
    std::shared_ptr<CompositionTrack> addMutableTrack(MediaType mediaType,
                                                      TrackID preferredTrackID = invalidTrackID);

    // An identifier that no track of the composition uses.
    asio::awaitable<TrackID> unusedTrackID() const;

    const std::vector<std::shared_ptr<CompositionTrack>>& tracks() const { return tracks_; }
    std::vector<std::shared_ptr<CompositionTrack>> tracks(MediaType mediaType) const;
    std::shared_ptr<CompositionTrack> track(TrackID trackID) const;

    // The end of the longest track.
    Time duration() const;

private:
    TrackID nextFreeTrackID() const;
    std::vector<std::shared_ptr<CompositionTrack>> tracks_;
};

}  // namespace media
