#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "calvane/movie_composer_error.hpp"
#include "calvane/subtitle.hpp"
#include "calvane/ui_sizes.hpp"
#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"
#include "foundation/url.hpp"
#include "graphics/image.hpp"
#include "graphics/layer.hpp"
#include "media/asset.hpp"
#include "media/composition.hpp"
#include "media/time.hpp"
#include "media/video_composition.hpp"

namespace calvane {

// Composes result movies: a recorded movie cropped to a square, or, when the recording has no
// picture, the template movie "movie_background.mov" with the hero picture centred on it; an
// optional watermark in the top right corner, timed subtitles near the bottom and a sound
// track; exported as HEVC with AAC sound into the Documents folder.
//
// An actor that keeps no state between calls: several compositions may run on one composer at
// once, taking turns at their waits. Make it with std::make_shared: a composition keeps its
// composer alive until it ends, so a caller may drop the composer while it runs.
class MovieComposer : public concurrency::Actor, public std::enable_shared_from_this<MovieComposer> {
public:
    // Subtitle font size at scale 1, in pixels of the result movie.
    static constexpr double subtitleFontSize = 72.0;
    // Inset of the subtitle area from the picture's edges.
    static constexpr double subtitleIndent = 16.0;
    // The UISizes a caller uses before it has measured its screen.
    static constexpr double defaultHeroSize = 156.0;
    static constexpr double defaultFrameSize = 285.0;

    MovieComposer();

    // Composes the movie at `sourceURL` (which must exist) and writes it to the Documents
    // folder as `filename`, returning the new file's URL. `audioAssets` are bundle file names
    // (extension included) laid one after another from the start as the sound track; without
    // any, the recording's own sound plays. `hero` shows on the template movie; `watermark`,
    // when given, over either picture. A file already at the output location is an error, not
    // replaced: the caller removes it first. Throws MovieComposerError, or the media and file
    // services' own errors unchanged.
    asio::awaitable<foundation::URL> compose(foundation::URL sourceURL, std::vector<Subtitle> subtitles, UISizes sizes,
                                             std::vector<std::string> audioAssets,
                                             std::optional<graphics::Image> hero,
                                             std::optional<graphics::Image> watermark, std::string filename);

protected:
    // The steps of one composition. They run on the composer's executor, inside compose; they
    // are internal to the library and protected only so that its tests can drive them.

    // Adds the composition's video track and returns how the export draws the picture.
    asio::awaitable<media::VideoComposition> composeVideo(std::vector<Subtitle> subtitles,
                                                          std::shared_ptr<media::Composition> composition,
                                                          std::shared_ptr<media::Asset> asset,
                                                          media::TimeRange timeRange, UISizes sizes,
                                                          std::optional<graphics::Image> hero,
                                                          std::optional<graphics::Image> watermark) const;
    // Adds the composition's audio track: the named sounds one after another, or the source's
    // own sound.
    asio::awaitable<void> composeAudio(std::vector<std::string> audioAssets,
                                       std::shared_ptr<media::Composition> composition,
                                       std::shared_ptr<media::Asset> asset, media::TimeRange timeRange) const;
    // Writes the movie file.
    asio::awaitable<void> exportMovie(std::shared_ptr<media::Composition> composition, foundation::URL output,
                                      media::VideoComposition videoComposition) const;
    // The subtitle band of `overlay` and one timed layer per subtitle in it.
    void addSubtitles(const std::vector<Subtitle>& subtitles, graphics::Layer& overlay, double endTime,
                      double scale) const;
    void addSubtitle(const std::string& text, graphics::Layer& container, double begin, double end, double boxHeight,
                     double scale) const;

private:
    static asio::awaitable<foundation::URL> composeOnActor(std::shared_ptr<const MovieComposer> self,
                                                           foundation::URL sourceURL, std::vector<Subtitle> subtitles,
                                                           UISizes sizes, std::vector<std::string> audioAssets,
                                                           std::optional<graphics::Image> hero,
                                                           std::optional<graphics::Image> watermark,
                                                           std::string filename);
    // Sets the render size to the centred square of what the track shows and returns the
    // track's layer instruction.
    asio::awaitable<media::VideoCompositionLayerInstruction> cropToSquare(
        std::shared_ptr<media::CompositionTrack> track, media::VideoComposition& videoComposition) const;

    const foundation::Logger log_;
};

}  // namespace calvane
