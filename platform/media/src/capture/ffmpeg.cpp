#include "ffmpeg.hpp"

#include <mutex>

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavutil/log.h>
}

namespace media::capture {

void initialiseFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] {
        avdevice_register_all();
        av_log_set_level(AV_LOG_ERROR);
    });
}

std::string ffmpegErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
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

SwsContext* bgraConverter(ScalerPtr& scaler, const AVFrame& frame) {
    scaler.reset(sws_getCachedContext(scaler.release(), frame.width, frame.height,
                                      static_cast<AVPixelFormat>(frame.format), frame.width, frame.height,
                                      AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    return scaler.get();
}

void convertToBGRA(SwsContext* converter, const AVFrame& frame, std::uint8_t* pixels, int stride) {
    std::uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {stride, 0, 0, 0};
    sws_scale(converter, frame.data, frame.linesize, 0, frame.height, planes, strides);
}

}  // namespace media::capture
