#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "foundation/url.hpp"
#include "graphics/geometry.hpp"
#include "media/media_type.hpp"
#include "media/time.hpp"

namespace media {

// Identifies a track inside an asset or a composition; 0 is no track.
using TrackID = std::int32_t;
inline constexpr TrackID invalidTrackID = 0;

class AssetTrack;

// A movie or sound file. Nothing is read when it is made: the first load opens the file (on
// the shared pool, not on the caller's executor) and later loads answer from what it found.
// Loads may run on any executor and at the same time. Make it with Asset::make.
class Asset : public std::enable_shared_from_this<Asset> {
public:
    static std::shared_ptr<Asset> make(foundation::URL url);
    ~Asset();

    const foundation::URL& url() const { return url_; }

    // The length of the longest track, in that track's own timescale. Throws MediaError
    // (cannotOpen) when the file is missing or unreadable; so do the other loads.
    asio::awaitable<Time> loadDuration() const;
    // The file's audio and video tracks in file order; other streams are not tracks.
    asio::awaitable<std::vector<AssetTrack>> loadTracks() const;
    asio::awaitable<std::vector<AssetTrack>> loadTracks(MediaType type) const;

    struct Contents;

private:
    explicit Asset(foundation::URL url);
    asio::awaitable<std::shared_ptr<const Contents>> load() const;

    struct LoadState;
    foundation::URL url_;
    std::shared_ptr<LoadState> state_;
};

// What the file says about one track.
struct AssetTrackInfo {
    TrackID trackID = invalidTrackID;
    MediaType mediaType = MediaType::video;
    // The stream's index in the file.
    int streamIndex = -1;
    // Pixels of a picture as stored; zero for sound.
    graphics::Size naturalSize;
    // How a stored picture is turned for showing (a phone's portrait recording is stored on its
    // side): the file's display matrix, moved so that the turned picture starts at the origin.
    // Identity without a display matrix and for sound.
    graphics::AffineTransform preferredTransform;
    // From 0 over the track's length, in the track's own timescale.
    TimeRange timeRange;
};

// One track of an asset. Copies are cheap and share the asset.
class AssetTrack {
public:
    AssetTrack(std::shared_ptr<const Asset> asset, AssetTrackInfo info);

    const std::shared_ptr<const Asset>& asset() const { return asset_; }
    const AssetTrackInfo& info() const { return info_; }
    TrackID trackID() const { return info_.trackID; }
    MediaType mediaType() const { return info_.mediaType; }

    asio::awaitable<graphics::Size> loadNaturalSize() const;
    asio::awaitable<graphics::AffineTransform> loadPreferredTransform() const;
    asio::awaitable<TimeRange> loadTimeRange() const;

    // For logs: "AssetTrack(trackID: 1, mediaType: video)".
    std::string description() const;

private:
    std::shared_ptr<const Asset> asset_;
    AssetTrackInfo info_;
};

// For logs: the tracks' descriptions in brackets, separated by ", ".
std::string describe(const std::vector<AssetTrack>& tracks);

}  // namespace media
