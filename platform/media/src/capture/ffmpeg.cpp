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

FramePtr referenceFrame(const AVFrame* frame) {
    FramePtr copy(av_frame_clone(frame));
    if (!copy) throw std::bad_alloc();
    return copy;
}

}  // namespace media::capture
