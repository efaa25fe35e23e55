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

// The converter from `frame`'s pixels to BGRA pixels of the same size, kept in `scaler` and made
// anew only when the frame's size or format changes; nullptr when none can be made.
SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame);

// Converts `frame` with a converter from bgraConverter() into BGRA `pixels`, `stride` bytes a row.
void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride);

}  // namespace media::capture
