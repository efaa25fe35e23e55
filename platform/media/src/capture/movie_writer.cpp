/*
 * Writes a QuickTime ("mov") movie through FFmpeg: the constructor opens the optional video and
 * audio encoders and their streams, then opens the file and writes the header, freeing everything
 * on failure. writeVideo brings each picture to the encoder's YUV 4:2:0 size, gives it a strictly
 * increasing 90 kHz timestamp and encodes it. writeAudio resamples sound to the encoder's planar
 * float, queues it in a FIFO up to the limit and encodes it in encoder-sized frames counted from
 * the first sample. encode drains packets into the interleaved muxer; finish flushes the
 * resampler, FIFO and encoders, writes the trailer and closes the file, after which writes are
 * ignored.
 */
#include "movie_writer.hpp"

#include <algorithm>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

#include "media/capture_error.hpp"

namespace media::capture {

namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;
constexpr AVRational kVideoTimeBase{1, 90'000};

// Every write failure becomes a CaptureError writeFailed reading "what: reason".
[[noreturn]] void failWrite(const std::string& what, const std::string& reason) {
    throw CaptureError(CaptureError::Code::writeFailed, what + ": " + reason);
}

[[noreturn]] void failWrite(const std::string& what, int status) { failWrite(what, ffmpegErrorText(status)); }

// The encoder's list ends with 0. Example: a 22050 Hz microphone with an encoder that does not
// list 22050 records at 48000, and the resampler converts.
int supportedSampleRate(const AVCodec& codec, int wanted) {
    if (!codec.supported_samplerates) return wanted;
    for (const int* rate = codec.supported_samplerates; *rate; ++rate)
        if (*rate == wanted) return wanted;
    return 48'000;
}

FramePtr newFrame() {
    FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    return frame;
}

}  // namespace

MovieWriter::MovieWriter(const std::filesystem::path& path, std::optional<VideoTrackSettings> video,
                         std::optional<AudioTrackSettings> audio, std::optional<std::int64_t> limit)
    : limit_(limit), packet_(av_packet_alloc()) {
    initialiseFFmpeg();
    if (!packet_) throw std::bad_alloc();
    // The "file:" prefix makes FFmpeg treat the path as a plain file, so a colon in it is not read
    // as a protocol name.
    std::string target = "file:" + path.string();
    int status = avformat_alloc_output_context2(&output_, nullptr, "mov", target.c_str());
    if (status < 0 || !output_) failWrite("cannot make a movie", status);
    try {
        if (video) openVideo(*video);
        if (audio) openAudio(*audio);

        // The file is opened only after both encoders opened, so a missing encoder leaves no file
        // behind.
        status = avio_open(&output_->pb, target.c_str(), AVIO_FLAG_WRITE);
        if (status < 0) failWrite(path.string(), ffmpegOpenForWritingErrorText(status));
        status = avformat_write_header(output_, nullptr);
        if (status < 0) failWrite("cannot start the movie", status);
    } catch (...) {
        // A movie that cannot be started (its folder is missing, say) leaves nothing behind.
        closeOutput();
        throw;
    }
    headerWritten_ = true;
}

MovieWriter::~MovieWriter() { closeOutput(); }

// Safe to call twice: output_ is nulled, and after finish pb is already null, so the file is not
// closed again.
void MovieWriter::closeOutput() noexcept {
    if (!output_) return;
    if (output_->pb) avio_closep(&output_->pb);
    avformat_free_context(output_);
    output_ = nullptr;
}

void MovieWriter::openVideo(const VideoTrackSettings& settings) {
    bool hevc = settings.codec == VideoCodecType::hevc;
    const AVCodec* codec = avcodec_find_encoder_by_name(hevc ? "libx265" : "libx264");
    if (!codec) throw CaptureError(CaptureError::Code::encoderUnavailable, hevc ? "libx265" : "libx264");

    // A rate of zero or less falls back to 30; av_d2q keeps fractional rates as a ratio with terms
    // no larger than 1'001'000.
    frameRate_ = settings.frameRate > 0 ? settings.frameRate : 30;
    AVRational rate = av_d2q(frameRate_, 1'001'000);
    video_.encoder.reset(avcodec_alloc_context3(codec));
    if (!video_.encoder) throw std::bad_alloc();
    AVCodecContext& encoder = *video_.encoder;
    // 4:2:0 pictures need even sizes.
    encoder.width = std::max(2, settings.width & ~1);
    encoder.height = std::max(2, settings.height & ~1);
    encoder.pix_fmt = AV_PIX_FMT_YUV420P;
    encoder.framerate = rate;
    encoder.time_base = kVideoTimeBase;
    // The muxer wants codec headers in the movie's header rather than in the stream, so the
    // encoder is asked to put them there.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVDictionary* options = nullptr;
    if (hevc) {
        av_dict_set(&options, "preset", "ultrafast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
        av_dict_set(&options, "x265-params", "log-level=error", 0);
    } else {
        av_dict_set(&options, "preset", "veryfast", 0);
        av_dict_set(&options, "tune", "zerolatency", 0);
    }
    int status = avcodec_open2(&encoder, codec, &options);
    av_dict_free(&options);
    if (status < 0) throw CaptureError(CaptureError::Code::encoderUnavailable, ffmpegErrorText(status));

    video_.stream = avformat_new_stream(output_, nullptr);
    if (!video_.stream) throw std::bad_alloc();
    avcodec_parameters_from_context(video_.stream->codecpar, &encoder);
    video_.stream->time_base = encoder.time_base;
    video_.stream->avg_frame_rate = rate;
    // The hvc1 tag matches the name videoCodecName gives HEVC.
    if (hevc) video_.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

    // Empty for now; its buffer is made at the first picture that needs converting.
    scaled_ = newFrame();
}

void MovieWriter::openAudio(const AudioTrackSettings& settings) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) throw CaptureError(CaptureError::Code::encoderUnavailable, "aac");
    audio_.encoder.reset(avcodec_alloc_context3(codec));
    if (!audio_.encoder) throw std::bad_alloc();
    AVCodecContext& encoder = *audio_.encoder;
    // A six-channel microphone records in stereo and a zero count in mono; the bit rate is 64 kb/s
    // a channel, 128000 for stereo.
    int channels = std::clamp(settings.channelCount, 1, 2);
    av_channel_layout_default(&encoder.ch_layout, channels);
    encoder.sample_rate = supportedSampleRate(*codec, settings.sampleRate);
    encoder.sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder.bit_rate = 64'000 * channels;
    // With a time base of one sample, an audio pts counts samples.
    encoder.time_base = AVRational{1, encoder.sample_rate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) encoder.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(&encoder, codec, nullptr);
    if (status < 0) throw CaptureError(CaptureError::Code::encoderUnavailable, ffmpegErrorText(status));

    audio_.stream = avformat_new_stream(output_, nullptr);
    if (!audio_.stream) throw std::bad_alloc();
    avcodec_parameters_from_context(audio_.stream->codecpar, &encoder);
    audio_.stream->time_base = encoder.time_base;

    // Room for four encoder frames, at least 4096 samples, at first; a short write later counts as
    // allocation failure.
    fifo_.reset(av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, channels, 4 * std::max(encoder.frame_size, 1024)));
    if (!fifo_) throw std::bad_alloc();
}

void MovieWriter::writeVideo(const AVFrame& frame, std::int64_t time) {
    if (!video_.encoder || finished_ || time < 0) return;
    // A frame exactly at the limit is dropped too: with a 10'000'000 limit, a frame at 10 s is not
    // written.
    if (limit_ && time >= *limit_) return;
    AVCodecContext& encoder = *video_.encoder;

    // Microseconds to 90 kHz ticks, rounded: 1'000'000 gives 90'000 and 33'333 gives 3000. Equal
    // or earlier ticks are bumped so they strictly increase: two frames both at 3000 become 3000
    // and 3001.
    std::int64_t pts = av_rescale(time, kVideoTimeBase.den, kMicrosecondsPerSecond);
    if (lastVideoPts_ != AV_NOPTS_VALUE && pts <= lastVideoPts_) pts = lastVideoPts_ + 1;
    lastVideoPts_ = pts;

    const AVFrame* picture = &frame;
    // Only a picture whose size or format differs from the encoder's is converted; release() hands
    // the old scaler to sws_getCachedContext, which reuses or replaces it.
    if (frame.width != encoder.width || frame.height != encoder.height || frame.format != encoder.pix_fmt) {
        scaler_.reset(sws_getCachedContext(scaler_.release(), frame.width, frame.height,
                                           static_cast<AVPixelFormat>(frame.format), encoder.width, encoder.height,
                                           encoder.pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!scaler_) throw CaptureError(CaptureError::Code::writeFailed, "cannot convert the camera's pictures");
        if (!scaled_->data[0]) {
            scaled_->format = encoder.pix_fmt;
            scaled_->width = encoder.width;
            scaled_->height = encoder.height;
            if (av_frame_get_buffer(scaled_.get(), 0) < 0) throw std::bad_alloc();
        }
        // The previous picture sent may still hold this buffer by reference, so make_writable
        // gives a fresh one instead of overwriting a picture the encoder has not finished with.
        if (av_frame_make_writable(scaled_.get()) < 0) throw std::bad_alloc();
        sws_scale(scaler_.get(), frame.data, frame.linesize, 0, frame.height, scaled_->data, scaled_->linesize);
        picture = scaled_.get();
    }

    // A new reference lets pts and picture type be set without touching the caller's frame; NONE
    // leaves the frame type to the encoder.
    FramePtr send = referenceFrame(picture);
    send->pts = pts;
    send->pict_type = AV_PICTURE_TYPE_NONE;
    encode(video_, send.get());
    ++videoFrames_;
}

void MovieWriter::writeAudio(const AVFrame& frame, std::int64_t time) {
    if (!audio_.encoder || finished_ || frame.nb_samples <= 0) return;
    AVCodecContext& encoder = *audio_.encoder;
    // Only the first accepted frame's time counts: at 48 kHz a first frame at 250'000 µs gives
    // start sample 12'000, and later sound is laid end to end from there whatever times its frames
    // carry.
    if (!audioStarted_) {
        if (time < 0 || (limit_ && time >= *limit_)) return;
        audioStartSample_ = av_rescale(time, encoder.sample_rate, kMicrosecondsPerSecond);
        audioStarted_ = true;
    }

    // A new resampler is made whenever the frame's sample format, rate or channel layout changes
    // from what the current one was made for.
    if (!resampler_ || !resamplerInput_.matches(frame)) {
        SwrContext* resampler = nullptr;
        int status = swr_alloc_set_opts2(&resampler, &encoder.ch_layout, encoder.sample_fmt, encoder.sample_rate,
                                         const_cast<AVChannelLayout*>(&frame.ch_layout),
                                         static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
        if (status >= 0) status = swr_init(resampler);
        if (status < 0) {
            swr_free(&resampler);
            failWrite("cannot convert the microphone's sound", status);
        }
        resampler_.reset(resampler);
        resamplerInput_.remember(frame);
    }

    // An upper bound on the output, samples the resampler still holds included; only the `count`
    // actually converted is queued.
    int capacity = swr_get_out_samples(resampler_.get(), frame.nb_samples);
    if (capacity <= 0) return;
    FramePtr converted = newFrame();
    converted->format = encoder.sample_fmt;
    converted->nb_samples = capacity;
    converted->sample_rate = encoder.sample_rate;
    if (av_channel_layout_copy(&converted->ch_layout, &encoder.ch_layout) < 0 ||
        av_frame_get_buffer(converted.get(), 0) < 0)
        throw std::bad_alloc();
    int count = swr_convert(resampler_.get(), converted->extended_data, capacity,
                            const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
    if (count < 0) failWrite("cannot convert the microphone's sound", count);
    queueSamples(converted->extended_data, count);
    encodeQueuedAudio(false);
}

void MovieWriter::writeSilenceUntil(std::int64_t duration) {
    if (!audio_.encoder || finished_) return;
    AVCodecContext& encoder = *audio_.encoder;
    if (!audioStarted_) {
        audioStartSample_ = 0;
        audioStarted_ = true;
    }
    // Example: 48 kHz, start 0, 90'000 samples queued, duration 2'000'000 gives a target of
    // 96'000, so 6'000 silent samples go in as five chunks of 1024 and one of 880. Without earlier
    // sound the start is 0, so the silence runs from the movie's start.
    std::int64_t target = av_rescale(duration, encoder.sample_rate, kMicrosecondsPerSecond) - audioStartSample_;
    const int chunk = 1024;
    std::vector<float> zeros(chunk, 0.0f);
    // Every channel's plane points at the same zeros, which are only read.
    std::vector<uint8_t*> planes(encoder.ch_layout.nb_channels, reinterpret_cast<uint8_t*>(zeros.data()));
    while (samplesQueued_ < target) {
        int count = static_cast<int>(std::min<std::int64_t>(chunk, target - samplesQueued_));
        std::int64_t before = samplesQueued_;
        queueSamples(planes.data(), count);
        encodeQueuedAudio(false);
        if (samplesQueued_ == before) break;  // the limit is reached
    }
}

// Counts against the limit from the movie's start. Example: 48 kHz and a 10 s limit give 480'000;
// with start 12'000 and 467'000 queued, a request for 1024 gets 1000, and later ones get 0.
std::int64_t MovieWriter::allowedSamples(std::int64_t wanted) const {
    if (!limit_) return wanted;
    std::int64_t limitSample = av_rescale(*limit_, audio_.encoder->sample_rate, kMicrosecondsPerSecond);
    return std::clamp<std::int64_t>(limitSample - audioStartSample_ - samplesQueued_, 0, wanted);
}

void MovieWriter::queueSamples(uint8_t** data, int count) {
    auto allowed = static_cast<int>(allowedSamples(count));
    if (allowed <= 0) return;
    if (av_audio_fifo_write(fifo_.get(), reinterpret_cast<void**>(data), allowed) < allowed) throw std::bad_alloc();
    samplesQueued_ += allowed;
}

// Sends whole encoder frames while the FIFO holds one, and on flush the remainder too. An encoder
// without small-last-frame support gets the remainder padded with silence, e.g. 300 samples in a
// 1024 frame get 724 silent ones. pts counts only real samples, so the padding does not move later
// frames.
void MovieWriter::encodeQueuedAudio(bool flush) {
    AVCodecContext& encoder = *audio_.encoder;
    const int frameSize = encoder.frame_size > 0 ? encoder.frame_size : 1024;
    const bool smallLastFrame = encoder.codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME;
    while (av_audio_fifo_size(fifo_.get()) >= frameSize || (flush && av_audio_fifo_size(fifo_.get()) > 0)) {
        int count = std::min(av_audio_fifo_size(fifo_.get()), frameSize);
        FramePtr frame = newFrame();
        frame->format = encoder.sample_fmt;
        frame->sample_rate = encoder.sample_rate;
        frame->nb_samples = smallLastFrame ? count : frameSize;
        if (av_channel_layout_copy(&frame->ch_layout, &encoder.ch_layout) < 0 ||
            av_frame_get_buffer(frame.get(), 0) < 0)
            throw std::bad_alloc();
        if (count < frame->nb_samples)
            av_samples_set_silence(frame->extended_data, count, frame->nb_samples - count,
                                   encoder.ch_layout.nb_channels, encoder.sample_fmt);
        av_audio_fifo_read(fifo_.get(), reinterpret_cast<void**>(frame->extended_data), count);
        frame->pts = audioStartSample_ + samplesEncoded_;
        samplesEncoded_ += count;
        encode(audio_, frame.get());
    }
}

// A null frame starts the flush; AVERROR_EOF from a flushed encoder is accepted. Packets are
// drained until the encoder wants more input or has ended, and are rescaled because the muxer may
// change the stream's time base when it writes the header.
void MovieWriter::encode(Track& track, const AVFrame* frame) {
    AVCodecContext& encoder = *track.encoder;
    int status = avcodec_send_frame(&encoder, frame);
    if (status < 0 && status != AVERROR_EOF) failWrite("cannot encode", status);
    while ((status = avcodec_receive_packet(&encoder, packet_.get())) == 0) {
        // The encoders leave the last picture's duration at 0, which would cut it off.
        if (&track == &video_ && packet_->duration <= 0)
            packet_->duration = av_rescale_q(1, av_inv_q(encoder.framerate), encoder.time_base);
        av_packet_rescale_ts(packet_.get(), encoder.time_base, track.stream->time_base);
        packet_->stream_index = track.stream->index;
        status = av_interleaved_write_frame(output_, packet_.get());
        if (status < 0) failWrite("cannot write the movie", status);
    }
    if (status != AVERROR(EAGAIN) && status != AVERROR_EOF) failWrite("cannot encode", status);
}

void MovieWriter::finish() {
    if (finished_) return;
    // Set first, so a throw part way through is not retried and later writes are ignored.
    finished_ = true;
    if (audio_.encoder) {
        if (resampler_) {
            // Asks how much sound the resampler still holds, with no new input, so the end of the
            // recording is not lost.
            int capacity = swr_get_out_samples(resampler_.get(), 0);
            if (capacity > 0) {
                FramePtr rest = newFrame();
                rest->format = audio_.encoder->sample_fmt;
                rest->nb_samples = capacity;
                rest->sample_rate = audio_.encoder->sample_rate;
                if (av_channel_layout_copy(&rest->ch_layout, &audio_.encoder->ch_layout) < 0 ||
                    av_frame_get_buffer(rest.get(), 0) < 0)
                    throw std::bad_alloc();
                int count = swr_convert(resampler_.get(), rest->extended_data, capacity, nullptr, 0);
                if (count > 0) queueSamples(rest->extended_data, count);
            }
        }
        encodeQueuedAudio(true);
        encode(audio_, nullptr);
    }
    // The trailer is written only after both encoders are flushed, so every packet is in the
    // movie's index.
    if (video_.encoder) encode(video_, nullptr);
    int status = av_write_trailer(output_);
    if (status < 0) failWrite("cannot finish the movie", status);
    // avio_closep nulls pb, so the destructor's closeOutput does not close the file again; a
    // failure here still fails the write.
    status = avio_closep(&output_->pb);
    if (status < 0) failWrite("cannot close the movie", status);
}

}  // namespace media::capture
