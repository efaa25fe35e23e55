/*
 * Builds the picture side of a composition. composeVideo loads the source's video tracks and takes
 * the first one, or the bundled template's when there is none, and inserts it over the whole time
 * range into a new composition track. The render is sized to the whole picture for the template or
 * an unturned square recording, and through cropToSquare otherwise. It then places the hero on the
 * template only, builds the overlay layer with hero, watermark and subtitles, and returns a video
 * composition with one instruction that lists the overlay's new track ID ahead of the picture's
 * layer instruction. The subtitle scale stays 1 unless placeHero sets it.
 */
#include <cmath>
#include <memory>

#include "calvane/geometry_text.hpp"
#include "calvane/movie_composer.hpp"
#include "foundation/bundle.hpp"
#include "foundation/formatting.hpp"
#include "media/media_error.hpp"

namespace calvane {

namespace {

// Watermark width and inset are in pixels of the result; its height follows the bitmap's aspect.
constexpr double kWatermarkWidth = 200;
constexpr double kWatermarkMargin = 40;
constexpr double kWatermarkOpacity = 0.8;

// Rejects zero, negative, NaN and infinite values, any of which would spoil a ratio or a division
// below.
bool isUsableLength(double value) { return std::isfinite(value) && value > 0; }

// A phone's portrait recording: stored on its side, shown turned a quarter turn clockwise.
bool isQuarterTurn(const graphics::AffineTransform& transform) {
    // An exact comparison of the four entries; the translation part is not looked at.
    return transform.a == 0 && transform.b == 1 && transform.c == -1 && transform.d == 0;
}

// The template's picture: its first video track. A missing or unreadable template, or one
// without a picture, cannot stand in for the recording.
asio::awaitable<media::AssetTrack> templateTrack() {
    const auto url = foundation::Bundle::main().url("movie_background", "mov");
    if (!url) throw MovieComposerError::avFoundation("The template movie movie_background.mov is missing");
    const auto movie = media::Asset::make(*url);
    std::vector<media::AssetTrack> tracks;
    try {
        auto loading = movie->loadTracks(media::MediaType::video);
        tracks = co_await std::move(loading);
    } catch (const media::MediaError& error) {
        // Only media errors are rewrapped; any other exception from loading passes through
        // unchanged.
        throw MovieComposerError::avFoundation("The template movie cannot be read: " + error.localizedDescription());
    }
    if (tracks.empty()) throw MovieComposerError::avFoundation("The template movie has no picture");
    co_return tracks.front();
}

// Wraps an already known track as an awaitable, so both branches of composeVideo's choice have one
// type.
asio::awaitable<media::AssetTrack> readyTrack(media::AssetTrack track) { co_return track; }

// The hero takes the share of the movie's width that the avatar takes of its frame on the
// screen, centred; that scale also sizes the subtitles. Sizes that give no share fall back to
// the default ones; a hero picture without a width shows nothing and leaves the scale at 1.
std::optional<graphics::Rect> placeHero(const foundation::Logger& log, UISizes sizes,
                                        const std::optional<graphics::Image>& hero, graphics::Size renderSize,
                                        double& scale) {
    // Both sizes are replaced together, so a bad value is never paired with a good one.
    if (!isUsableLength(sizes.hero) || !isUsableLength(sizes.frame)) {
        sizes = UISizes(MovieComposer::defaultHeroSize, MovieComposer::defaultFrameSize);
    }
    const double screenRatio = sizes.hero / sizes.frame;
    log.debug("UI frame=%s hero=%s, scale=%s", foundation::doubleText(sizes.frame), foundation::doubleText(sizes.hero),
              foundation::doubleText(screenRatio));
    // renderSize.width is the divisor of templateRatio and must be usable; the height is not
    // checked.
    if (!hero || !isUsableLength(hero->size().width) || !isUsableLength(hero->size().height) ||
        !isUsableLength(renderSize.width)) {
        return std::nullopt;
    }
    const graphics::Size heroSize = hero->size();
    const double templateRatio = heroSize.width / renderSize.width;
    log.debug("Template frame=%s hero=%s, scale=%s", foundation::doubleText(renderSize.width),
              foundation::doubleText(heroSize.width), foundation::doubleText(templateRatio));
    // Example: 156 / 285 ≈ 0.547 on screen; a 540-wide hero on a 1080-wide template gives 0.5, so
    // the scale is about 1.095 and the hero is drawn about 591 wide.
    scale = screenRatio / templateRatio;
    log.debug("Effective hero=%s, scale=%f", foundation::doubleText(screenRatio * renderSize.width), scale);
    const graphics::Size shown = heroSize * scale;
    // Centred on both axes; a hero larger than the render gets negative origins and runs past the
    // edges.
    return graphics::Rect((renderSize.width - shown.width) / 2, (renderSize.height - shown.height) / 2, shown.width,
                          shown.height);
}

// The layer drawn over the picture, y down from its top edge: the hero (on the template), then
// the watermark 40 from the top right corner, 200 wide. The subtitles go on top of them.
std::shared_ptr<graphics::Layer> makeOverlay(const foundation::Logger& log, graphics::Size renderSize,
                                             const std::optional<graphics::Image>& hero,
                                             const std::optional<graphics::Rect>& heroFrame,
                                             const std::optional<graphics::Image>& watermark) {
    auto overlay = std::make_shared<graphics::Layer>();
    overlay->setFrame({0, 0, renderSize.width, renderSize.height});
    // Flipping makes y run down from the top, which is what lets the watermark's y of 40 count
    // from the top edge.
    overlay->setGeometryFlipped(true);

    if (hero && heroFrame) {
        auto heroLayer = std::make_shared<graphics::Layer>();
        heroLayer->setFrame(*heroFrame);
        heroLayer->setContents(hero);
        overlay->addSublayer(heroLayer);
        log.debug("Inserted hero image in %s", describe(*heroFrame));
    }

    // Without a bitmap, or with a zero width, the watermark is left out, which also keeps the
    // aspect division below from dividing by zero.
    const auto bitmap = watermark ? watermark->bitmap() : nullptr;
    if (bitmap && bitmap->width() > 0) {
        // On a 1080-wide render the frame starts at x 840, y 40; a 400x200 bitmap gives a height
        // of 100.
        const graphics::Rect frame(renderSize.width - kWatermarkWidth - kWatermarkMargin, kWatermarkMargin,
                                   kWatermarkWidth,
                                   kWatermarkWidth * bitmap->height() / static_cast<double>(bitmap->width()));
        auto watermarkLayer = std::make_shared<graphics::Layer>();
        watermarkLayer->setFrame(frame);
        watermarkLayer->setContents(watermark);
        watermarkLayer->setOpacity(kWatermarkOpacity);
        overlay->addSublayer(watermarkLayer);
        log.debug("Inserted watermark image at %s", describe(frame));
    }
    return overlay;
}

}  // namespace

asio::awaitable<media::VideoComposition> MovieComposer::composeVideo(
    std::vector<Subtitle> subtitles, std::shared_ptr<media::Composition> composition,
    std::shared_ptr<media::Asset> asset, media::TimeRange timeRange, UISizes sizes,
    std::optional<graphics::Image> hero, std::optional<graphics::Image> watermark) const {
    media::VideoComposition videoComposition;
    // Full-scale rendering at one frame every thirtieth of a second.
    videoComposition.renderScale = 1.0;
    videoComposition.frameDuration = media::Time(1, 30);

    auto loadingTracks = asset->loadTracks(media::MediaType::video);
    const std::vector<media::AssetTrack> sourceTracks = co_await std::move(loadingTracks);
    const bool recorded = !sourceTracks.empty();
    if (recorded) {
        log_.debug("Source video track present, inserting");
    } else {
        log_.debug("No source video track, using template movie");
    }
    // Both choices become awaitables first so that one co_await serves either; templateTrack
    // throws when the template is missing, unreadable or has no picture.
    auto finding = recorded ? readyTrack(sourceTracks.front()) : templateTrack();
    const media::AssetTrack picture = co_await std::move(finding);

    auto track = composition->addMutableTrack(media::MediaType::video);
    if (!track) throw MovieComposerError::avFoundation("Could not create composition track(s)");
    // The template is inserted for the source's duration, not its own.
    track->insertTimeRange(timeRange, picture, media::Time::zero());
    auto loadingTransform = picture.loadPreferredTransform();
    // The composition track carries the picture's transform, which the square test and
    // cropToSquare read back.
    track->setPreferredTransform(co_await std::move(loadingTransform));
    auto loadingSize = picture.loadNaturalSize();
    const graphics::Size size = co_await std::move(loadingSize);

    std::optional<media::VideoCompositionLayerInstruction> pictureInstruction;
    std::optional<graphics::Rect> heroFrame;
    double subtitleScale = 1;
    // A recording counts as square only when its stored size is square and it is not turned; a
    // square recording with any transform still goes through cropToSquare.
    if (!recorded || (size.width == size.height && track->preferredTransform().isIdentity())) {
        // The template, and a square recording, show whole.
        videoComposition.renderSize = size;
        pictureInstruction.emplace(track->trackID());
    } else {
        auto cropping = cropToSquare(track, videoComposition);
        pictureInstruction = co_await std::move(cropping);
    }
    if (recorded) {
        log_.debug("Cropped to %sx%s", foundation::doubleText(videoComposition.renderSize.width),
                   foundation::doubleText(videoComposition.renderSize.height));
    } else {
        // Only the template gets a hero frame and a subtitle scale; on a recording the hero is
        // never drawn and the subtitles keep scale 1.
        heroFrame = placeHero(log_, sizes, hero, videoComposition.renderSize, subtitleScale);
    }

    auto overlay = makeOverlay(log_, videoComposition.renderSize, hero, heroFrame,
                               watermark);
    // Added after the hero and watermark sublayers; the subtitle timing ends at the source's
    // duration.
    addSubtitles(subtitles, *overlay, timeRange.duration().seconds(), subtitleScale);

    // The overlay needs a track ID the composition does not use yet, shared by its layer
    // instruction and the animation tool.
    auto askingForID = composition->unusedTrackID();
    const media::TrackID overlayTrackID = co_await std::move(askingForID);
    media::VideoCompositionInstruction instruction;
    instruction.timeRange = timeRange;
    instruction.backgroundColor = graphics::Color::black();
    instruction.layerInstructions.emplace_back(overlayTrackID);
    // One of the two branches above always sets pictureInstruction.
    instruction.layerInstructions.push_back(*pictureInstruction);
    videoComposition.instructions.push_back(std::move(instruction));
    media::VideoCompositionAnimationTool tool;
    tool.layer = std::move(overlay);
    tool.trackID = overlayTrackID;
    videoComposition.animationTool = std::move(tool);
    co_return videoComposition;
}

asio::awaitable<media::VideoCompositionLayerInstruction> MovieComposer::cropToSquare(
    std::shared_ptr<media::CompositionTrack> track, media::VideoComposition& videoComposition) const {
    auto loadingSize = track->loadNaturalSize();
    const graphics::Size size = co_await std::move(loadingSize);
    const double width = size.width;
    const double height = size.height;
    // side is the shorter stored dimension: a 1920x1080 track gives a 1080x1080 render.
    const double side = height < width ? height : width;
    videoComposition.renderSize = {side, side};

    media::VideoCompositionLayerInstruction instruction(track->trackID());
    const graphics::AffineTransform preferred = track->preferredTransform();
    graphics::AffineTransform crop;
    if (isQuarterTurn(preferred)) {
        // Turned upright, and moved so that a stored pixel (x, y) lands at (h − y, x − side / 2).
        crop = {0, 1, -1, 0, height, -side / 2};
    } else {
        // Turned as the track says (an upright recording is not turned), then the centred
        // square of what shows.
        const graphics::Rect shown = preferred.apply(graphics::Rect(0, 0, width, height));
        // For an upright 1920x1080 recording, shown is 0, 0, 1920x1080, so the shift is (-420, 0)
        // and the middle 1080 columns fill the render.
        crop = preferred.concatenating(graphics::AffineTransform::translation(
            -shown.minX() - (shown.width() - side) / 2, -shown.minY() - (shown.height() - side) / 2));
    }
    // Set at time zero, the transform holds for the whole movie.
    instruction.setTransform(crop, media::Time::zero());
    co_return instruction;
}

}  // namespace calvane
