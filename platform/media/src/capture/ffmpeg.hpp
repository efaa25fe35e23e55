#pragma once

// Ownership, error text and the shared conversion steps for the FFmpeg objects the media code
// uses.

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace media::capture {

// Registers the devices once, keeps FFmpeg's own log to errors and routes it to the log at
// debug level.
void initialiseFFmpeg();

// The reason an FFmpeg error code stands for, in plain words: damaged data says so; other codes
// give av_strerror's text ("No such file or directory").
std::string ffmpegErrorText(int code);
// The reason a file could not be opened for writing: a folder that refuses new files (EPERM
// for an immutable folder, EACCES for one the user may not write in) says so; other codes read
// as ffmpegErrorText() says. Decoders use EPERM for damaged data, which opening a file never
// means.
std::string ffmpegOpenForWritingErrorText(int code);

struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecContextDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct InputContextDeleter {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct ResamplerDeleter {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct ScalerDeleter {
    void operator()(SwsContext* context) const { sws_freeContext(context); }
};
struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};

using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextDeleter>;
using ResamplerPtr = std::unique_ptr<SwrContext, ResamplerDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// The sound a resampler was made for: the sample format, rate and channel layout of the frames
// it takes. A frame that no longer matches needs a resampler of its own.
class ResamplerInput {
public:
    ResamplerInput() = default;
    ~ResamplerInput() { av_channel_layout_uninit(&layout_); }
    ResamplerInput(const ResamplerInput&) = delete;
    ResamplerInput& operator=(const ResamplerInput&) = delete;

    bool matches(const AVFrame& frame) const {
        return frame.format == format_ && frame.sample_rate == rate_ &&
               av_channel_layout_compare(&frame.ch_layout, &layout_) == 0;
    }
    void remember(const AVFrame& frame);
    void forget();

private:
    AVChannelLayout layout_{};
    int format_ = -1;
    int rate_ = 0;
};

// A new reference to the same frame data.
FramePtr referenceFrame(const AVFrame* frame);

// The colour matrix of a picture's samples: the one it names, else the one players assume,
// BT.709 for pictures 720 rows high or more and BT.601 below.
AVColorSpace colorMatrix(const AVFrame& frame);
// Whether a picture's samples span the full range (0–255) rather than the video range
// (16–235): as the picture says, or as its format implies (the JPEG formats).
bool isFullRange(const AVFrame& frame);

// The converter from `frame`'s pixels to BGRA pixels of the same size, kept in `scaler` and made
// anew only when the frame's size or format changes, set to the frame's colour matrix and
// range; nullptr when none can be made. Every view of a decoded picture (the camera preview,
// the players, the export's compositor) converts with it, so a picture shows in one colour.
SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame);
// The same, for BGRA pixels `width` × `height`: the picture scaled on the way.
SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame, int width, int height);

// Converts `frame` with a converter from bgraConverter() into BGRA `pixels`, `stride` bytes a row;
// `width` × `height` are the converter's output size (the frame's own size by default).
void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride);
void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride, int width,
                   int height);

}  // namespace media::capture
