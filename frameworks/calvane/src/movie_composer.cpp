/*
 * Runs one composition from end to end. compose takes a strong reference to the composer and hands
 * composeOnActor to the actor, which measures the source, loads its duration and tracks, and
 * builds the video side and then the audio side into one shared composition. It then checks the
 * output name and exports into the Documents folder. The video composition that composeVideo
 * returns is what exportMovie draws, so those steps keep their order, and the output is measured
 * only after the export has finished.
 */
#include "calvane/movie_composer.hpp"

#include "file_size.hpp"
#include "foundation/file_manager.hpp"
#include "foundation/formatting.hpp"
#include "media/export_session.hpp"

namespace calvane {

namespace {

// The output is one file in the Documents folder: a name that would lead anywhere else is
// refused.
bool isPlainFileName(const std::string& name) {
    // Rejects empty names, the two dot entries, any slash and any NUL, so the appended name is a
    // single entry directly inside the Documents folder.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

MovieComposer::MovieComposer() : log_("Calvane", "MovieComposer") {}

asio::awaitable<foundation::URL> MovieComposer::compose(foundation::URL sourceURL, std::vector<Subtitle> subtitles,
                                                        UISizes sizes, std::vector<std::string> audioAssets,
                                                        std::optional<graphics::Image> hero,
                                                        std::optional<graphics::Image> watermark,
                                                        std::string filename) {
    // The composition holds its composer until it ends.
    std::shared_ptr<const MovieComposer> self = shared_from_this();
    // composeOnActor is static and takes self by value, so the coroutine frame owns the composer
    // instead of holding a this pointer that could dangle once the caller lets go.
    return onActor(composeOnActor(std::move(self), std::move(sourceURL), std::move(subtitles), sizes,
                                  std::move(audioAssets), std::move(hero), std::move(watermark), std::move(filename)));
}

asio::awaitable<foundation::URL> MovieComposer::composeOnActor(std::shared_ptr<const MovieComposer> self,
                                                               foundation::URL sourceURL,
                                                               std::vector<Subtitle> subtitles, UISizes sizes,
                                                               std::vector<std::string> audioAssets,
                                                               std::optional<graphics::Image> hero,
                                                               std::optional<graphics::Image> watermark,
                                                               std::string filename) {
    // The reference stays valid for the whole coroutine because self lives in its frame.
    const foundation::Logger& log = self->log_;
    log.debug("Composition started for %s\nSubtitles: %s", sourceURL.absoluteString(), describe(subtitles));
    // Measuring first makes a missing source fail with the file manager's error before any media
    // work starts.
    const std::int64_t sourceSize = fileSize(sourceURL);
    log.debug("Source file size: %s", foundation::byteCountText(static_cast<std::uint64_t>(sourceSize)));

    log.debug("Creating composition tracks");
    auto composition = std::make_shared<media::Composition>();
    auto asset = media::Asset::make(sourceURL);

    auto loadingDuration = asset->loadDuration();
    const media::Time duration = co_await std::move(loadingDuration);
    // Both the video and the audio tracks are cut to this range, which starts at zero and spans
    // the source.
    const media::TimeRange timeRange(media::Time::zero(), duration);
    log.debug("Source duration: %f seconds, %lld frames", duration.seconds(), duration.value());

    // These tracks are loaded for the log line only; the video and audio steps load their own.
    auto loadingTracks = asset->loadTracks();
    const std::vector<media::AssetTrack> tracks = co_await std::move(loadingTracks);
    log.debug("Source tracks: %s", media::describe(tracks));

    // Subtitles, hero and watermark are moved in and not used again here.
    auto composingVideo = self->composeVideo(std::move(subtitles), composition, asset, timeRange, sizes,
                                             std::move(hero), std::move(watermark));
    media::VideoComposition videoComposition = co_await std::move(composingVideo);
    auto composingAudio = self->composeAudio(std::move(audioAssets), composition, asset, timeRange);
    co_await std::move(composingAudio);

    // An existing file is not removed here: the caller deletes it beforehand, and the export
    // refuses to replace it.
    if (!isPlainFileName(filename)) {
        // The name is checked only after both tracks are built, so a bad name costs that work but
        // writes nothing.
        throw MovieComposerError::avFoundation("The output name \"" + filename + "\" is not a file name");
    }
    const foundation::URL output = foundation::FileManager::defaultManager().documentsDirectory().appending(filename);
    auto exporting = self->exportMovie(composition, output, std::move(videoComposition));
    co_await std::move(exporting);

    // Also confirms that the export left a file at output, since a missing file throws here.
    const std::int64_t outputSize = fileSize(output);
    log.debug("Output file size: %s", foundation::byteCountText(static_cast<std::uint64_t>(outputSize)));
    log.debug("Done!");
    co_return output;
}

asio::awaitable<void> MovieComposer::exportMovie(std::shared_ptr<media::Composition> composition,
                                                 foundation::URL output,
                                                 media::VideoComposition videoComposition) const {
    auto session = media::ExportSession::make(composition, media::ExportPreset::hevcHighestQuality);
    // Without a session the composer throws before anything is written.
    if (!session) throw MovieComposerError::avFoundation("Could not create export session");
    log_.debug("Exporting to %s", output.absoluteString());
    // The video composition moves into the session, which uses it for the export started next.
    session->setVideoComposition(std::move(videoComposition));
    // The container is MPEG-4 whatever extension the file name carries.
    auto exporting = session->exportAsynchronously(output, media::FileType::mpeg4);
    co_await std::move(exporting);
}

}  // namespace calvane
