#include "ffmpeg.hpp"

#include <algorithm>
#include <cstdarg>
#include <memory>
#include <new>
#include <mutex>
#include <string>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

#include "foundation/logger.hpp"
#include "foundation/text.hpp"

namespace media::capture {

namespace {

// FFmpeg's own lines ("moov atom not found", a decoder's complaints about a damaged packet) go
// to the log at debug level, like the system's other diagnostics, never straight to standard
// error. FFmpeg writes a line in pieces, from any thread: each thread gathers its own.
void logFFmpegLine(void* context, int level, const char* format, va_list arguments) {
    if (level > av_log_get_level()) return;
    static const foundation::Logger log("Platform", "FFmpeg");
    thread_local std::string pending;
    thread_local int printPrefix = 1;
    char piece[1024];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    pending += piece;
    if (pending.empty() || pending.back() != '\n') return;
    pending.pop_back();
    log.debug("%s", foundation::escapedForLog(pending));
    pending.clear();
}

}  // namespace

void initialiseFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logFFmpegLine);
    });
}

std::string ffmpegErrorText(int code) {
    // FFmpeg's codecs and demuxers answer damaged data with these; their own texts ("Invalid
    // data found when processing input", "Operation not permitted" for -1) mislead.
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EPERM)) return "the data is damaged or in an unknown format";
    if (code == AVERROR_EOF) return "the file ends too early";
    if (code == AVERROR_DECODER_NOT_FOUND || code == AVERROR_DEMUXER_NOT_FOUND) return "the format is not supported";
    if (code == AVERROR_PATCHWELCOME) return "a feature of the data is not supported";
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string ffmpegOpenForWritingErrorText(int code) {
    if (code == AVERROR(EPERM) || code == AVERROR(EACCES)) return "the folder cannot be written";
    return ffmpegErrorText(code);
}

void ResamplerInput::remember(const AVFrame& frame) {
    if (av_channel_layout_copy(&layout_, &frame.ch_layout) < 0) throw std::bad_alloc();
    format_ = frame.format;
    rate_ = frame.sample_rate;
}

void ResamplerInput::forget() {
    av_channel_layout_uninit(&layout_);
    format_ = -1;
    rate_ = 0;
}

FramePtr referenceFrame(const AVFrame* frame) {
    FramePtr copy(av_frame_clone(frame));
    if (!copy) throw std::bad_alloc();
    return copy;
}

AVColorSpace colorMatrix(const AVFrame& frame) {
    if (frame.colorspace == AVCOL_SPC_UNSPECIFIED) return frame.height >= 720 ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    return frame.colorspace;
}

bool isFullRange(const AVFrame& frame) {
    if (frame.color_range != AVCOL_RANGE_UNSPECIFIED) return frame.color_range == AVCOL_RANGE_JPEG;
    switch (frame.format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
    }
}

namespace {

// Sets the converter's reading of the frame's samples, unless it reads them so already (the
// tables are made anew on every change).
void setColorDetails(SwsContext* converter, const AVFrame& frame) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    if (!format || (format->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0) return;
    const int* wanted = sws_getCoefficients(colorMatrix(frame));
    const int fullRange = isFullRange(frame) ? 1 : 0;
    int* matrix = nullptr;
    int* outputMatrix = nullptr;
    int range = 0, outputRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(converter, &matrix, &range, &outputMatrix, &outputRange, &brightness, &contrast,
                                 &saturation) == 0 &&
        range == fullRange && matrix && std::equal(wanted, wanted + 4, matrix)) {
        return;
    }
    sws_setColorspaceDetails(converter, wanted, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
}

}  // namespace

SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame) {
    return bgraConverter(scaler, frame, frame.width, frame.height);
}

SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame, int width, int height) {
    scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                      static_cast<AVPixelFormat>(frame.format), width, height, AV_PIX_FMT_BGRA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (scaler) setColorDetails(scaler.get(), frame);
    return scaler.get();
}

void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride) {
    convertToBGRA(converter, frame, pixels, stride, frame.width, frame.height);
}

void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride, int width,
                   int height) {
    // libswscale's vector code writes whole blocks of pixels, past the end of a row whose width is
    // not a multiple of the block (1080 pixels: 32 bytes more). Inside the picture the next row
    // overwrites that, but after the last row it would land past the caller's buffer: the
    // conversion goes to a buffer with room to spare, then row by row into `pixels`. Each thread
    // keeps its buffer, so a stream of pictures allocates it once.
    constexpr int kRoom = 64;
    const int rowBytes = width * 4;
    const int scratchStride = FFALIGN(rowBytes, kRoom) + kRoom;
    const std::size_t size = static_cast<std::size_t>(scratchStride) * static_cast<std::size_t>(height + 1);
    struct Scratch {
        std::unique_ptr<std::uint8_t, decltype(&av_free)> bytes{nullptr, &av_free};
        std::size_t size = 0;
    };
    thread_local Scratch scratch;
    if (scratch.size < size) {
        scratch.bytes.reset(static_cast<std::uint8_t*>(av_malloc(size)));
        scratch.size = scratch.bytes ? size : 0;
        if (!scratch.bytes) throw std::bad_alloc();
    }
    std::uint8_t* planes[4] = {scratch.bytes.get(), nullptr, nullptr, nullptr};
    int strides[4] = {scratchStride, 0, 0, 0};
    sws_scale(converter, frame.data, frame.linesize, 0, frame.height, planes, strides);
    av_image_copy_plane(pixels, stride, scratch.bytes.get(), scratchStride, rowBytes, height);
}

}  // namespace media::capture
