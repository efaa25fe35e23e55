/*
 * Composes each output picture from the composition's video tracks, following the first
 * instruction whose range holds the time. draw first tries drawDirectly, which copies one track's
 * 4:2:0 planes byte for byte into a new frame and blends the overlay in. Otherwise it paints every
 * layer, back to front, onto the BGRA bitmap picture_ with cairo, then converts that to a
 * limited-range BT.709 4:2:0 frame with a scaler made once. Source frames come from readers cached
 * by file and stream. Each track's BGRA copy stays in sources_ until the reader's serial or the
 * reader itself changes.
 */
#include "picture_compositor.hpp"

#include <cmath>

#include "graphics/renderer.hpp"
#include "media/media_error.hpp"

namespace media::composition {

namespace {

// Null when no instruction covers the time; draw then paints a plain black picture.
const VideoCompositionInstruction* instructionAt(const VideoComposition& videoComposition, Time time) {
    for (const auto& instruction : videoComposition.instructions) {
        if (instruction.timeRange.containsTime(time)) return &instruction;
    }
    return nullptr;
}

// The tolerance lets an offset worked out in doubles, such as 2.0000000001, count as whole.
bool isWhole(double value) { return std::abs(value - std::round(value)) < 1e-9; }

// Whether the transform moves pixels onto pixels (a quarter turn or a mirror, whole offsets):
// then sampling the nearest pixel is exact, and quicker.
bool mapsPixelsOntoPixels(const graphics::AffineTransform& transform) {
    // The comparisons are exact, so a scale of 0.5 or a 30° turn (cos ≈ 0.866) fails and bilinear
    // filtering is used.
    auto unitOrZero = [](double value) { return value == 0 || value == 1 || value == -1; };
    return unitOrZero(transform.a) && unitOrZero(transform.b) && unitOrZero(transform.c) && unitOrZero(transform.d) &&
           isWhole(transform.tx) && isWhole(transform.ty);
}

[[noreturn]] void failConversion() {
    throw MediaError(MediaError::exportFailed, "Cannot convert a picture for the movie");
}

}  // namespace

PictureCompositor::PictureCompositor(std::shared_ptr<const Composition> composition,
                                     VideoComposition videoComposition, int width, int height)
    : composition_(std::move(composition)), videoComposition_(std::move(videoComposition)), picture_(width, height) {}

// The direct path is tried only when an instruction covers the time. If it gives nothing, the
// canvas path below repaints picture_ in full.
capture::FramePtr PictureCompositor::draw(Time time) {
    const VideoCompositionInstruction* instruction = instructionAt(videoComposition_, time);
    if (instruction) {
        if (auto frame = drawDirectly(*instruction, time)) return frame;
    }
    {
        // The canvas lives only in this block, so it is gone before the surface is flushed and
        // read below.
        graphics::Canvas canvas(picture_);
        canvas.clear(instruction ? instruction->backgroundColor : graphics::Color::black());
        // renderScale shrinks or grows every layer's coordinates: 0.5 draws a 1920-point layout
        // into 960 pixels.
        canvas.scale(videoComposition_.renderScale, videoComposition_.renderScale);
        if (instruction) {
            const auto& tool = videoComposition_.animationTool;
            const auto& layers = instruction->layerInstructions;
            // The first layer instruction is in front: draw from the last.
            for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
                // The animation tool's layer tree stands in for the track that has its trackID.
                // The tree is drawn in renderSize space with a bottom-left origin at the current
                // time.
                if (tool && tool->layer && layer->trackID() == tool->trackID) {
                    graphics::LayerRenderer renderer(videoComposition_.renderSize, graphics::GeometryOrigin::bottomLeft);
                    renderer.render(*tool->layer, canvas, time.seconds());
                } else {
                    drawTrack(canvas, layer->trackID(), layer->transform(time), time);
                }
            }
        }
    }
    // Finishes cairo's pending drawing so that toFrame reads complete pixels.
    cairo_surface_flush(picture_.surface());
    return toFrame();
}

// Gives an empty Shown when the track is missing, is not video, or no segment covers the time.
PictureCompositor::Shown PictureCompositor::shownFrame(TrackID trackID, Time time) {
    const auto track = composition_->track(trackID);
    if (!track || track->mediaType() != MediaType::video) return {};
    const CompositionTrackSegment* segment = nullptr;
    // The last matching segment is kept, so where two segments touch, the later one wins.
    for (const auto& candidate : track->segments()) {
        if (candidate.target.containsTime(time)) segment = &candidate;
    }
    if (!segment) return {};
    VideoTrackReader& source = reader(segment->source);
    // Maps composition time into the source. A target starting at 10 s over a source range
    // starting at 3 s gives source time 5 s at time 12 s.
    const Time sourceTime = segment->sourceRange.start() + (time - segment->target.start());
    return {&source, source.pictureAt(sourceTime.seconds())};
}

capture::FramePtr PictureCompositor::drawDirectly(const VideoCompositionInstruction& instruction, Time time) {
    // Any scaling rules out a byte copy.
    if (videoComposition_.renderScale != 1) return nullptr;
    const auto& tool = videoComposition_.animationTool;
    const VideoCompositionLayerInstruction* picture = nullptr;
    bool withOverlay = false;
    // Layer instructions run front to back, so the overlay is allowed only before the single
    // picture track; a second track or an overlay behind it falls back to painting.
    for (const auto& layer : instruction.layerInstructions) {
        if (tool && tool->layer && layer.trackID() == tool->trackID) {
            if (picture) return nullptr;  // the overlay behind the picture
            withOverlay = true;
        } else if (picture) {
            return nullptr;  // more than one track to draw
        } else {
            picture = &layer;
        }
    }
    if (!picture) return nullptr;

    // Moved by an even number of whole pixels (so that the colour samples stay aligned) and
    // covering the whole picture, in limited-range BT.709 4:2:0.
    const graphics::AffineTransform transform = picture->transform(time);
    // Only a pure translation qualifies. The output's top-left then shows source pixel (−tx, −ty).
    if (transform.a != 1 || transform.b != 0 || transform.c != 0 || transform.d != 1) return nullptr;
    const double left = -transform.tx;
    const double top = -transform.ty;
    if (left != std::floor(left) || top != std::floor(top)) return nullptr;
    const auto x = static_cast<int>(left);
    const auto y = static_cast<int>(top);
    // Negative offsets would leave part of the frame uncovered. Odd ones would split the 2×2
    // colour blocks: tx = −3 gives x = 3 and a colour column of 1.5.
    if (x < 0 || y < 0 || x % 2 != 0 || y % 2 != 0) return nullptr;
    const Shown shown = shownFrame(picture->trackID(), time);
    const AVFrame* source = shown.picture.frame;
    // The bytes are copied unchanged, so the source must match the frame newFrame makes in format,
    // range and matrix.
    if (!source || source->format != AV_PIX_FMT_YUV420P || capture::isFullRange(*source) ||
        capture::colorMatrix(*source) != AVCOL_SPC_BT709) {
        return nullptr;
    }
    const int width = picture_.width();
    const int height = picture_.height();
    // The window must fit in the source: a 1280-wide output at x = 640 needs a source at least
    // 1920 wide.
    if (x + width > source->width || y + height > source->height) return nullptr;

    capture::FramePtr frame = newFrame();
    for (int plane = 0; plane < 3; ++plane) {
        // The colour planes have half the rows and columns, so their offsets are halved too.
        const int shift = plane == 0 ? 0 : 1;
        const int rows = height >> shift;
        const int bytes = width >> shift;
        for (int row = 0; row < rows; ++row) {
            // Rows are addressed through linesize on both sides because planes may have padding
            // past their width.
            const std::uint8_t* from =
                source->data[plane] + static_cast<std::ptrdiff_t>((y >> shift) + row) * source->linesize[plane] + (x >> shift);
            std::copy(from, from + bytes, frame->data[plane] + static_cast<std::ptrdiff_t>(row) * frame->linesize[plane]);
        }
    }
    if (withOverlay) {
        // Made once and kept across frames, so the overlay's drawn pixels can be reused while its
        // tree shows the same.
        if (!overlay_) {
            overlay_ = std::make_unique<OverlayPicture>(tool->layer, videoComposition_.renderSize, width, height);
        }
        overlay_->blendInto(*frame, time);
    }
    return frame;
}

void PictureCompositor::drawTrack(graphics::Canvas& canvas, TrackID trackID, const graphics::AffineTransform& transform,
                                  Time time) {
    const Shown shown = shownFrame(trackID, time);
    if (!shown.picture.frame) return;
    // Indexing sources_ makes an empty entry for a track on first use. convert then fills it.
    const graphics::Bitmap& bitmap = convert(sources_[trackID], *shown.reader, shown.picture);

    // Restores the canvas after painting, so one layer's transform does not carry into the next.
    graphics::CanvasStateSaver saved(canvas);
    canvas.concatenate(transform);
    cairo_t* context = canvas.context();
    cairo_set_source_surface(context, bitmap.surface(), 0, 0);
    // The check uses the combined canvas transform, so a renderScale of 0.5 always means bilinear
    // sampling.
    cairo_pattern_set_filter(cairo_get_source(context),
                             mapsPixelsOntoPixels(canvas.transform()) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_paint(context);
}

VideoTrackReader& PictureCompositor::reader(const AssetTrack& source) {
    // Keyed by file path and stream index, so tracks drawn from the same stream share one reader.
    auto key = std::make_pair(source.asset()->url().path().string(), source.info().streamIndex);
    auto& entry = readers_[key];
    if (!entry) entry = std::make_unique<VideoTrackReader>(key.first, key.second);
    return *entry;
}

const graphics::Bitmap& PictureCompositor::convert(SourcePicture& picture, const VideoTrackReader& reader,
                                                   const VideoTrackReader::Picture& shown) {
    // The same reader and serial mean the same source frame, so the earlier conversion is reused.
    if (picture.bitmap && picture.reader == &reader && picture.serial == shown.serial) return *picture.bitmap;
    const AVFrame& frame = *shown.frame;
    // The bitmap is reallocated only when the source size changes.
    if (!picture.bitmap || picture.bitmap->width() != frame.width || picture.bitmap->height() != frame.height) {
        picture.bitmap = std::make_unique<graphics::Bitmap>(frame.width, frame.height);
    }
    SwsContext* scaler = capture::bgraConverter(picture.scaler, frame);
    if (!scaler) failConversion();
    capture::convertToBGRA(scaler, frame, picture.bitmap->data(), picture.bitmap->stride());
    // The pixels were written directly into the bitmap's memory, so it is marked changed before
    // cairo paints from it.
    picture.bitmap->markDirty();
    picture.reader = &reader;
    picture.serial = shown.serial;
    return *picture.bitmap;
}

capture::FramePtr PictureCompositor::newFrame() const {
    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = picture_.width();
    frame->height = picture_.height();
    frame->colorspace = AVCOL_SPC_BT709;
    frame->color_primaries = AVCOL_PRI_BT709;
    frame->color_trc = AVCOL_TRC_BT709;
    frame->color_range = AVCOL_RANGE_MPEG;
    // An alignment of 0 lets FFmpeg choose the plane alignment and linesizes.
    if (av_frame_get_buffer(frame.get(), 0) < 0) throw std::bad_alloc();
    return frame;
}

capture::FramePtr PictureCompositor::toFrame() {
    const int width = picture_.width();
    const int height = picture_.height();
    // Made on first use for picture_'s fixed size, which the constructor sets and nothing changes.
    if (!toFrame_) {
        toFrame_.reset(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                      nullptr, nullptr, nullptr));
        if (!toFrame_) failConversion();
        // The input BGRA is full range (1) and the output limited range (0). Brightness is 0, and
        // contrast and saturation are 1.0 in 16.16 fixed point.
        sws_setColorspaceDetails(toFrame_.get(), sws_getCoefficients(SWS_CS_ITU709), 1,
                                 sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    }
    capture::FramePtr frame = newFrame();
    // BGRA is one packed plane, so only the first pointer and stride are set.
    const std::uint8_t* planes[4] = {picture_.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {picture_.stride(), 0, 0, 0};
    sws_scale(toFrame_.get(), planes, strides, 0, height, frame->data, frame->linesize);
    return frame;
}

}  // namespace media::composition
