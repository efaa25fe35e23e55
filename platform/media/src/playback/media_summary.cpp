/*
 * A media file is opened and its best video and audio streams are picked. The clockwise rotation
 * is read from the video stream's display matrix. The duration comes from the container, or else
 * from the longer of the two streams.
 */
#include "media_summary.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

extern "C" {
#include <libavutil/display.h>
}

#include "../decoding/stream_decoder.hpp"

namespace media::playback {

namespace {

int clockwiseRotation(const AVStream& stream) {
    std::size_t size = 0;
    const auto* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // A missing matrix, or one smaller than nine 32-bit entries, counts as no rotation.
    if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(counterClockwise)) return 0;
    // The matrix gives counterclockwise degrees. These are negated, rounded to quarter turns and
    // wrapped into 0..3: 90 counterclockwise gives -1, then ((-1 % 4) + 4) % 4 = 3, which is 270
    // clockwise.
    const long quarterTurns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarterTurns % 4) + 4) % 4) * 90;
}

}  // namespace

MediaSummary summarize(const std::filesystem::path& path) {
    auto input = decoding::openMediaFile(path, MediaError::cannotOpen);
    MediaSummary summary;
    const int video = decoding::bestStream(*input, AVMEDIA_TYPE_VIDEO);
    const int audio = decoding::bestStream(*input, AVMEDIA_TYPE_AUDIO);
    summary.hasVideo = video >= 0;
    summary.hasAudio = audio >= 0;
    if (video >= 0) summary.rotation = clockwiseRotation(*input->streams[video]);
    // The container duration is in AV_TIME_BASE units and is used only when it is known and
    // positive.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        summary.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    } else {
        // Each stream's duration is in its own time_base, and the longest one wins. If neither
        // stream's duration is known, the duration stays 0.
        for (int index : {video, audio}) {
            if (index < 0) continue;
            const AVStream& stream = *input->streams[index];
            if (stream.duration != AV_NOPTS_VALUE) {
                summary.duration = std::max(summary.duration, static_cast<double>(stream.duration) * av_q2d(stream.time_base));
            }
        }
    }
    return summary;
}

}  // namespace media::playback
