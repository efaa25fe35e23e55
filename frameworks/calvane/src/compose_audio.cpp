#include "calvane/movie_composer.hpp"
#include "foundation/bundle.hpp"

namespace calvane {

asio::awaitable<void> MovieComposer::composeAudio(std::vector<std::string> audioAssets,
                                                  std::shared_ptr<media::Composition> composition,
                                                  std::shared_ptr<media::Asset> asset,
                                                  media::TimeRange timeRange) const {
    auto track = composition->addMutableTrack(media::MediaType::audio);
    if (!track) throw MovieComposerError::avFoundation("Could not create composition track(s)");
    log_.debug("Target audio track duration: %f", timeRange.duration().seconds());

    if (audioAssets.empty()) {
        auto loadingTracks = asset->loadTracks(media::MediaType::audio);
        const std::vector<media::AssetTrack> sourceTracks = co_await std::move(loadingTracks);
        // A recording without sound leaves the track empty: the movie's sound is silence.
        if (sourceTracks.empty()) co_return;
        log_.debug("Adding original audio track");
        track->insertTimeRange(timeRange, sourceTracks.front(), media::Time::zero());
        co_return;
    }

    // The sounds follow one another from the start, without gaps or repeats; the one that
    // reaches the end of the movie is cut there and the rest are not used.
    media::Time cursor = media::Time::zero();
    for (const std::string& name : audioAssets) {
        // A name without a resource is skipped, like a sound without sound.
        const auto url = foundation::Bundle::main().url(name);
        if (!url) continue;
        const auto sound = media::Asset::make(*url);
        auto loadingTracks = sound->loadTracks(media::MediaType::audio);
        const std::vector<media::AssetTrack> soundTracks = co_await std::move(loadingTracks);
        if (soundTracks.empty()) continue;
        auto loadingDuration = sound->loadDuration();
        const media::Time duration = co_await std::move(loadingDuration);
        log_.debug("Inserting asset \"%s\" (%fs) at %f seconds", name, duration.seconds(), cursor.seconds());

        if (cursor + duration < timeRange.end()) {
            track->insertTimeRange(media::TimeRange(media::Time::zero(), duration), soundTracks.front(), cursor);
            cursor += duration;
            continue;
        }
        const media::Time rest = timeRange.end() - cursor;
        log_.debug("Asset \"%s\" doesn't fit, cutting to %fs", name, rest.seconds());
        track->insertTimeRange(media::TimeRange(media::Time::zero(), rest), soundTracks.front(), cursor);
        break;
    }
    co_return;
}

}  // namespace calvane
