/*
 * Opens media files through FFmpeg and decodes one chosen stream with a send/receive loop. next()
 * pulls frames from the codec, and when the codec wants input, feed() reads packets of that stream
 * only, until the demuxer ends and the decoder is drained. DecoderOptions decide whether damage is
 * skipped or thrown as MediaError, where frame times start, and how many threads decode. seek()
 * moves the file and the decoder together and clears the drained state, so next() can go on after
 * it. A process-wide atomic counts the frames every decoder returns.
 */
#include "stream_decoder.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <new>
#include <string>
#include <utility>

namespace media::decoding {

namespace {

const char* kindName(AVMediaType type) { return type == AVMEDIA_TYPE_AUDIO ? "sound" : "picture"; }

// Shared by all decoders. Relaxed ordering is enough because it is only a count, read by
// framesDecoded().
std::atomic<std::uint64_t> decodedFrames{0};

}  // namespace

capture::InputContextPtr openMediaFile(const std::filesystem::path& path, MediaError::Code failure) {
    capture::initialiseFFmpeg();
    AVFormatContext* opened = nullptr;
    int status = avformat_open_input(&opened, ("file:" + path.string()).c_str(), nullptr, nullptr);
    if (status < 0) throw MediaError(failure, "Cannot open " + path.string() + ": " + capture::ffmpegErrorText(status));
    // Wrapped before the stream-info step, which may throw, so from here on the context belongs to
    // InputContextPtr.
    capture::InputContextPtr input(opened);
    status = avformat_find_stream_info(input.get(), nullptr);
    if (status < 0) throw MediaError(failure, "Cannot read " + path.string() + ": " + capture::ffmpegErrorText(status));
    return input;
}

int bestStream(AVFormatContext& input, AVMediaType type) {
    const int index = av_find_best_stream(&input, type, -1, -1, nullptr, 0);
    if (index < 0) return -1;
    // A cover picture is a video stream with the attached-picture disposition. It is refused
    // rather than replaced by another stream.
    if ((input.streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) return -1;
    return index;
}

StreamDecoder::OpenedStream StreamDecoder::openBestStream(const std::filesystem::path& path, AVMediaType type,
                                                         MediaError::Code failure) {
    OpenedStream opened{openMediaFile(path, failure), -1};
    opened.index = bestStream(*opened.input, type);
    if (opened.index < 0) throw MediaError(failure, "The file " + path.string() + " holds no " + kindName(type));
    return opened;
}

StreamDecoder::StreamDecoder(const std::filesystem::path& path, int streamIndex, DecoderOptions options)
    : StreamDecoder(path, OpenedStream{openMediaFile(path, options.failure), streamIndex}, options) {}

StreamDecoder::StreamDecoder(const std::filesystem::path& path, AVMediaType type, DecoderOptions options)
    : StreamDecoder(path, openBestStream(path, type, options.failure), options) {}

StreamDecoder::StreamDecoder(const std::filesystem::path& path, OpenedStream opened, DecoderOptions options)
    : path_(path),
      options_(options),
      input_(std::move(opened.input)),
      streamIndex_(opened.index),
      packet_(av_packet_alloc()) {
    if (!packet_) throw std::bad_alloc();
    // fail() never returns, so every line below works with a valid index.
    if (streamIndex_ < 0 || static_cast<unsigned>(streamIndex_) >= input_->nb_streams) {
        fail("No stream " + std::to_string(streamIndex_) + " in", AVERROR_STREAM_NOT_FOUND);
    }
    // Discarding the other streams lets the demuxer skip their packets. feed() still drops any
    // that arrive.
    for (unsigned index = 0; index < input_->nb_streams; ++index) {
        if (static_cast<int>(index) != streamIndex_) input_->streams[index]->discard = AVDISCARD_ALL;
    }
    const AVCodecParameters& parameters = *input_->streams[streamIndex_]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters.codec_id);
    if (!codec) fail("No decoder for", AVERROR_DECODER_NOT_FOUND);
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_) throw std::bad_alloc();
    int status = avcodec_parameters_to_context(decoder_.get(), &parameters);
    if (status < 0) fail("Cannot set up the decoder for", status);
    // Tells the codec that packet times are in the stream's time base, the base seconds() converts
    // frame times with.
    decoder_->pkt_timebase = input_->streams[streamIndex_]->time_base;
    decoder_->thread_count = options.threads;
    status = avcodec_open2(decoder_.get(), codec, nullptr);
    if (status < 0) fail("Cannot open the decoder for", status);
}

void StreamDecoder::fail(const std::string& what, int status) const {
    throw MediaError(options_.failure, what + " " + path_.string() + ": " + capture::ffmpegErrorText(status));
}

// EAGAIN means the codec wants input, so feed() supplies a packet or the end of the stream. Under
// skip, other receive errors also lead to feeding. Once draining, no more input exists, so the
// loop returns false.
bool StreamDecoder::next(AVFrame* frame) {
    while (true) {
        const int status = avcodec_receive_frame(decoder_.get(), frame);
        if (status == 0) {
            decodedFrames.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        // AVERROR_EOF follows the null packet that feed() sends, after the last buffered frame.
        if (status == AVERROR_EOF) return false;
        if (status != AVERROR(EAGAIN) && options_.onDamage == DecoderOptions::OnDamage::fail) {
            fail("Cannot decode", status);
        }
        if (draining_) return false;
        feed();
    }
}

void StreamDecoder::feed() {
    const bool failOnDamage = options_.onDamage == DecoderOptions::OnDamage::fail;
    while (true) {
        // packet_ is unreferenced after each use, so it holds no data between reads.
        int status = av_read_frame(input_.get(), packet_.get());
        if (status < 0 && status != AVERROR_EOF && failOnDamage) fail("Cannot read", status);
        // A cut-short recording whose index comes first meets EOF with no error, so in fail mode
        // the index is compared with the file size.
        if (status == AVERROR_EOF && failOnDamage && endsBeforeItsData()) {
            throw MediaError(options_.failure, "Cannot read " + path_.string() +
                                                   " to its end: the file was cut short (its data stops early)");
        }
        // Under skip, a read error ends the stream just as EOF does. The null packet starts
        // draining, so next() still gets the codec's buffered frames.
        if (status < 0) {
            draining_ = true;
            avcodec_send_packet(decoder_.get(), nullptr);
            return;
        }
        // A packet of another stream is dropped and the next one is read.
        if (packet_->stream_index != streamIndex_) {
            av_packet_unref(packet_.get());
            continue;
        }
        if ((packet_->flags & AV_PKT_FLAG_CORRUPT) != 0 && failOnDamage) {
            av_packet_unref(packet_.get());
            throw MediaError(options_.failure, "Cannot read " + path_.string() + ": a packet is incomplete");
        }
        status = avcodec_send_packet(decoder_.get(), packet_.get());
        av_packet_unref(packet_.get());
        if (status == 0) return;
        // A packet the codec rejects as invalid data is dropped in either mode and the loop reads
        // on. Other send failures throw only under fail.
        if (status != AVERROR_INVALIDDATA && options_.onDamage == DecoderOptions::OnDamage::fail) {
            fail("Cannot decode", status);
        }
    }
}

// A movie whose index is written before its data (as a recording made for streaming is) still
// lists every packet when the file was cut short; the demuxer then meets the end of the file
// as if the stream had ended.
bool StreamDecoder::endsBeforeItsData() const {
    if (!input_->pb) return false;
    // A zero size or an error code gives nothing to compare, so the file counts as whole.
    const std::int64_t fileSize = avio_size(input_->pb);
    if (fileSize <= 0) return false;
    AVStream* source = input_->streams[streamIndex_];
    const int entries = avformat_index_get_entries_count(source);
    for (int index = 0; index < entries; ++index) {
        const AVIndexEntry* entry = avformat_index_get_entry(source, index);
        // Example: an entry at byte 900 with 200 bytes ends at 1100, past a 1000-byte file.
        if (entry && entry->pos + entry->size > fileSize) return true;
    }
    return false;
}

void StreamDecoder::seek(double seconds) {
    // Counts in AV_TIME_BASE units on the file's clock, and negative times clamp to 0. Example:
    // 2.5 s with a file start_time of 1000000 gives a target of 3500000.
    std::int64_t target = std::llround(std::max(seconds, 0.0) * AV_TIME_BASE);
    if (input_->start_time != AV_NOPTS_VALUE) target += input_->start_time;
    // With stream -1 the target is in AV_TIME_BASE. A maximum equal to the target lands at or
    // before it.
    avformat_seek_file(input_.get(), -1, INT64_MIN, target, target, 0);
    // Flushing drops frames decoded before the seek. Clearing draining_ lets next() feed again
    // after the stream had ended.
    avcodec_flush_buffers(decoder_.get());
    draining_ = false;
}

std::uint64_t StreamDecoder::framesDecoded() { return decodedFrames.load(std::memory_order_relaxed); }

double StreamDecoder::originSeconds() const {
    if (options_.origin == DecoderOptions::TimeOrigin::stream) {
        const AVStream& source = stream();
        // The stream's own start, given in its time base.
        return source.start_time != AV_NOPTS_VALUE ? static_cast<double>(source.start_time) * av_q2d(source.time_base)
                                                   : 0.0;
    }
    // The file's start, given in AV_TIME_BASE units.
    return input_->start_time != AV_NOPTS_VALUE ? static_cast<double>(input_->start_time) / AV_TIME_BASE : 0.0;
}

double StreamDecoder::seconds(const AVFrame& frame, double fallback) const {
    // FFmpeg's best-effort guess comes first. The raw pts is used only when that guess is missing.
    std::int64_t timestamp = frame.best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE) timestamp = frame.pts;
    if (timestamp == AV_NOPTS_VALUE) return fallback;
    // Example: pts 3000 in a 1/1000 time base, in a file starting at 1 s, gives 3 − 1 = 2 s.
    return static_cast<double>(timestamp) * av_q2d(stream().time_base) - originSeconds();
}

}  // namespace media::decoding
