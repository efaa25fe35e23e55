/*
 * Opens a file with FFmpeg and decodes one chosen stream: the constructor picks the stream and
 * opens its decoder, next() pulls frames and calls feed() to push packets whenever the decoder
 * wants more, and seek() moves both the file and the decoder. seconds() turns a frame's timestamp
 * into seconds from the file's start, and summarize() opens a file separately to report its
 * streams, duration and rotation.
 */
#include "stream_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/display.h>
}

#include "media/media_error.hpp"

namespace media::playback {

namespace {

capture::InputContextPtr openInput(const std::filesystem::path& path) {
    capture::initialiseFFmpeg();
    AVFormatContext* context = nullptr;
    const int opened = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
    if (opened < 0) throw MediaError(MediaError::cannotOpen, describeOpenFailure(path, opened));
    capture::InputContextPtr input(context);
    // Probes the packets so that stream parameters and durations are known before a stream is
    // picked.
    const int found = avformat_find_stream_info(input.get(), nullptr);
    if (found < 0) throw MediaError(MediaError::cannotOpen, describeOpenFailure(path, found));
    return input;
}

// The best stream of `type`, leaving out cover pictures; -1 when there is none.
int bestStream(AVFormatContext& input, AVMediaType type) {
    const int index = av_find_best_stream(&input, type, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    // A cover image stored as a video stream does not count as a picture stream.
    if ((input.streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return -1;
    return index;
}

int clockwiseRotation(const AVStream& stream) {
    std::size_t size = 0;
    const auto* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (matrix == nullptr || size < 9 * sizeof(std::int32_t)) return 0;
    const double counterClockwise = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
    if (std::isnan(counterClockwise)) return 0;
    // FFmpeg's angle is counterclockwise, so it is negated, rounded to quarter turns and brought
    // into 0..3; e.g. 270 gives -3, then ((-3 % 4) + 4) % 4 = 1, so 90.
    const long quarterTurns = std::lround(-counterClockwise / 90.0);
    return static_cast<int>(((quarterTurns % 4) + 4) % 4) * 90;
}

}  // namespace

std::string describeOpenFailure(const std::filesystem::path& path, int code) {
    return "The file " + path.filename().string() + " cannot be opened: " + capture::ffmpegErrorText(code);
}

StreamReader::StreamReader(const std::filesystem::path& path, AVMediaType type)
    : input_(openInput(path)), packet_(av_packet_alloc()) {
    if (!packet_) throw std::bad_alloc();
    streamIndex_ = bestStream(*input_, type);
    const char* kind = type == AVMEDIA_TYPE_AUDIO ? "sound" : "picture";
    if (streamIndex_ < 0) {
        throw MediaError(MediaError::cannotOpen, "The file " + path.filename().string() + " holds no " + kind);
    }
    for (unsigned i = 0; i < input_->nb_streams; ++i) {
        // The demuxer then drops the packets of every other stream.
        if (static_cast<int>(i) != streamIndex_) input_->streams[i]->discard = AVDISCARD_ALL;
    }
    const AVStream& chosen = *input_->streams[streamIndex_];
    const AVCodec* codec = avcodec_find_decoder(chosen.codecpar->codec_id);
    if (codec == nullptr) {
        throw MediaError(MediaError::cannotOpen,
                         "The " + std::string(kind) + " of " + path.filename().string() + " cannot be decoded");
    }
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw std::bad_alloc();
    avcodec_parameters_to_context(decoder_.get(), chosen.codecpar);
    decoder_->pkt_timebase = chosen.time_base;
    decoder_->thread_count = 0;
    const int opened = avcodec_open2(decoder_.get(), codec, nullptr);
    if (opened < 0) {
        throw MediaError(MediaError::cannotOpen, "The " + std::string(kind) + " of " + path.filename().string() +
                                                     " cannot be decoded: " + capture::ffmpegErrorText(opened));
    }
}

bool StreamReader::next(AVFrame* frame) {
    while (true) {
        const int received = avcodec_receive_frame(decoder_.get(), frame);
        if (received == 0) return true;
        // Any other failure, such as needing more input or a frame that fails to decode, feeds
        // another packet and tries again.
        if (received == AVERROR_EOF || draining_) return false;
        feed();
    }
}

void StreamReader::feed() {
    // Reads until one packet of the chosen stream is accepted; packets the decoder refuses are
    // dropped, which is how damaged ones are skipped.
    while (av_read_frame(input_.get(), packet_.get()) >= 0) {
        const bool ours = packet_->stream_index == streamIndex_;
        const int sent = ours ? avcodec_send_packet(decoder_.get(), packet_.get()) : -1;
        av_packet_unref(packet_.get());
        if (sent == 0) return;
    }
    // At the end of the file an empty packet starts draining, so next() returns the frames still
    // held and then false.
    avcodec_send_packet(decoder_.get(), nullptr);
    draining_ = true;
}

void StreamReader::seek(double seconds) {
    // The target is in AV_TIME_BASE units from the container's start (2.5 s with a start_time of
    // 1,400,000 gives 3,900,000); stream -1 takes such a target, and a maximum equal to it lands
    // at or before it.
    std::int64_t target = std::llround(std::max(seconds, 0.0) * AV_TIME_BASE);
    if (input_->start_time != AV_NOPTS_VALUE) target += input_->start_time;
    avformat_seek_file(input_.get(), -1, INT64_MIN, target, target, 0);
    // Flushing drops frames decoded before the move, and clearing draining_ lets a reader that
    // reached the end read again.
    avcodec_flush_buffers(decoder_.get());
    draining_ = false;
}

double StreamReader::seconds(const AVFrame& frame, double fallback) const {
    // best_effort_timestamp is preferred and pts is the next choice; e.g. pts 90000 in a 1/90000
    // time base with no start time gives 1.0.
    std::int64_t pts = frame.best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) pts = frame.pts;
    if (pts == AV_NOPTS_VALUE) return fallback;
    double time = static_cast<double>(pts) * av_q2d(stream().time_base);
    if (input_->start_time != AV_NOPTS_VALUE) time -= static_cast<double>(input_->start_time) / AV_TIME_BASE;
    return time;
}

MediaSummary summarize(const std::filesystem::path& path) {
    auto input = openInput(path);
    MediaSummary summary;
    const int video = bestStream(*input, AVMEDIA_TYPE_VIDEO);
    const int audio = bestStream(*input, AVMEDIA_TYPE_AUDIO);
    summary.hasVideo = video >= 0;
    summary.hasAudio = audio >= 0;
    if (video >= 0) summary.rotation = clockwiseRotation(*input->streams[video]);
    // The container's duration first; when it is unknown, the longest of the chosen streams'
    // durations, each in its own time base, and 0 when none is known.
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        summary.duration = static_cast<double>(input->duration) / AV_TIME_BASE;
    } else {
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
