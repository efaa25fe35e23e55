/*
 * Opens one stream of a media file with FFmpeg and hands out its decoded frames in order. The
 * constructor opens the file, discards every other stream, and sets up a decoder with the stream's
 * time base. next pulls frames and calls feed whenever the decoder needs input, draining the
 * decoder at the end of the file. seconds turns a frame's timestamp into seconds from the stream's
 * start. Each FFmpeg error becomes a MediaError naming the file.
 */
#include "stream_decoder.hpp"

#include <string>

#include "media/media_error.hpp"

namespace media::composition {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& what, int status) {
    throw MediaError(MediaError::exportFailed,
                     what + " " + path.string() + ": " + capture::ffmpegErrorText(status));
}

}  // namespace

StreamDecoder::StreamDecoder(const std::filesystem::path& path, int streamIndex)
    : path_(path), streamIndex_(streamIndex), packet_(av_packet_alloc()) {
    capture::initialiseFFmpeg();
    if (!packet_) throw std::bad_alloc();
    AVFormatContext* opened = nullptr;
    // The "file:" prefix makes FFmpeg treat the path as a local file even when it contains a
    // colon.
    int status = avformat_open_input(&opened, ("file:" + path.string()).c_str(), nullptr, nullptr);
    if (status < 0) fail(path, "Cannot open", status);
    input_.reset(opened);
    status = avformat_find_stream_info(input_.get(), nullptr);
    if (status < 0) fail(path, "Cannot read", status);
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= input_->nb_streams) {
        fail(path, "No stream " + std::to_string(streamIndex) + " in", AVERROR_STREAM_NOT_FOUND);
    }
    for (unsigned index = 0; index < input_->nb_streams; ++index) {
        // Discarded streams can be skipped by the demuxer; feed still filters packets by index.
        if (static_cast<int>(index) != streamIndex) input_->streams[index]->discard = AVDISCARD_ALL;
    }

    const AVCodecParameters& parameters = *input_->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) fail(path, "No decoder for", AVERROR_DECODER_NOT_FOUND);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw std::bad_alloc();
    status = avcodec_parameters_to_context(decoder_.get(), &parameters);
    if (status < 0) fail(path, "Cannot set up the decoder for", status);
    // With the packet time base set, the decoder can fill best_effort_timestamp in stream units.
    decoder_->pkt_timebase = input_->streams[streamIndex]->time_base;
    decoder_->thread_count = 2;
    status = avcodec_open2(decoder_.get(), codec, nullptr);
    if (status < 0) fail(path, "Cannot open the decoder for", status);
}

bool StreamDecoder::next(AVFrame* frame) {
    while (true) {
        // EAGAIN means the decoder needs more input, and EOF means it has been fully drained.
        const int status = avcodec_receive_frame(decoder_.get(), frame);
        if (status == 0) return true;
        if (status == AVERROR_EOF) return false;
        if (status != AVERROR(EAGAIN)) fail(path_, "Cannot decode", status);
        // Once input has ended, EAGAIN also means no frames are left.
        if (draining_) return false;
        feed();
    }
}

void StreamDecoder::feed() {
    while (true) {
        // Reads until one packet of this stream is accepted, or the input ends.
        int status = av_read_frame(input_.get(), packet_.get());
        if (status == AVERROR_EOF) {
            draining_ = true;
            // A null packet starts draining, so the frames still held in the decoder come out.
            avcodec_send_packet(decoder_.get(), nullptr);
            return;
        }
        if (status < 0) fail(path_, "Cannot read", status);
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        status = avcodec_send_packet(decoder_.get(), packet_.get());
        // The packet is released after sending, so the next read can reuse packet_.
        av_packet_unref(packet_.get());
        // Skipped rather than failing, so one damaged packet does not end the stream.
        if (status == AVERROR_INVALIDDATA) continue;  // a damaged packet: the next one may decode
        if (status < 0) fail(path_, "Cannot decode", status);
        return;
    }
}

// Uses best_effort_timestamp, then pts, then the fallback. For example, a timestamp of 90000 in a
// 1/90000 time base with a start_time of 45000 gives 0.5 s.
double StreamDecoder::seconds(const AVFrame& frame, double fallback) const {
    const std::int64_t timestamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    if (timestamp == AV_NOPTS_VALUE) return fallback;
    const AVStream& source = stream();
    const std::int64_t start = source.start_time != AV_NOPTS_VALUE ? source.start_time : 0;
    return static_cast<double>(timestamp - start) * av_q2d(source.time_base);
}

}  // namespace media::composition
