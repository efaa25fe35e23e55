/*
 * Writes an MPEG-4 file holding HEVC pictures from x265 and, when a sample rate is given, AAC
 * sound. The constructor creates the output, adds the video stream and then the optional audio
 * stream, and only then opens the file and writes the header. Sound is encoded on its own thread
 * by encodeAudio, which queues packets under audioMutex_. The picture thread calls encodeVideo for
 * each picture and then finish; before each picture packet it writes every queued sound packet
 * that belongs earlier, waiting for the sound thread when it has not yet got that far.
 * abandonAudio ends that wait with an error.
 */
#include "movie_encoder.hpp"

#include <string>

#include <algorithm>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "media/media_error.hpp"

namespace media::composition {

namespace {

// Bit rate asked of the AAC encoder, in bits per second, for both stereo channels together.
constexpr std::int64_t kAudioBitRate = 160'000;
constexpr int kMostFrameThreads = 16;  // x265's own limit

// Every FFmpeg failure ends the export as exportFailed, with FFmpeg's own text for the status
// after the caller's words.
[[noreturn]] void fail(const std::string& what, int status) {
    throw MediaError(MediaError::exportFailed, what + ": " + capture::ffmpegErrorText(status));
}

// Only negative statuses count as failures; zero and positive results pass.
void check(int status, const std::string& what) {
    if (status < 0) fail(what, status);
}

}  // namespace

MovieEncoder::MovieEncoder(const std::filesystem::path& path, const HevcSettings& video,
                           std::optional<int> audioSampleRate)
    : path_(path), packet_(av_packet_alloc()) {
    capture::initialiseFFmpeg();
    if (!packet_) throw std::bad_alloc();
    // The "file:" prefix makes FFmpeg take the path as a local file even if it contains a colon.
    const std::string target = "file:" + path.string();
    check(avformat_alloc_output_context2(&output_, av_guess_format("mp4", nullptr, nullptr), nullptr, target.c_str()),
          "Cannot make an MPEG-4 file");
    // The streams must exist before avio_open and the header, and openVideo and openAudio need
    // output_ to see the format's flags.
    openVideo(video);
    // Without a sample rate audio_ stays empty, and encodeAudio and writeAudioBefore return at
    // once.
    if (audioSampleRate) openAudio(*audioSampleRate);
    check(avio_open(&output_->pb, target.c_str(), AVIO_FLAG_WRITE), "Cannot write " + path.string());
    check(avformat_write_header(output_, nullptr), "Cannot start " + path.string());
}

// finish closes and clears pb, so only an unfinished file is closed here; it is left without a
// trailer.
MovieEncoder::~MovieEncoder() {
    if (output_) {
        if (output_->pb) avio_closep(&output_->pb);
        avformat_free_context(output_);
    }
}

// The settings are fixed at 4:2:0, BT.709, limited range, which are the values the overlay
// blending writes.
void MovieEncoder::openVideo(const HevcSettings& settings) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx265");
    if (!codec) fail("No HEVC encoder", AVERROR_ENCODER_NOT_FOUND);
    video_.reset(avcodec_alloc_context3(codec));
    if (!video_) throw std::bad_alloc();
    video_->width = settings.width;
    video_->height = settings.height;
    video_->pix_fmt = AV_PIX_FMT_YUV420P;
    // With the frame duration as time base, a pts counts frames: at {1, 30}, pts 30 is one second.
    video_->time_base = settings.frameDuration;
    video_->framerate = av_inv_q(settings.frameDuration);
    video_->sample_aspect_ratio = AVRational{1, 1};
    video_->colorspace = AVCOL_SPC_BT709;
    video_->color_primaries = AVCOL_PRI_BT709;
    video_->color_trc = AVCOL_TRC_BT709;
    video_->color_range = AVCOL_RANGE_MPEG;
    // MPEG-4 sets this flag, so the parameter sets go into the codec's extradata and not into each
    // key picture.
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(video_->priv_data, "preset", settings.preset.c_str(), 0);
    av_opt_set_double(video_->priv_data, "crf", settings.crf, 0);
    // x265-params is a colon-separated list of key=value pairs.
    std::string parameters = "log-level=error";
    if (settings.threads > 0) {
        // A result movie's square picture has about a dozen rows of coding blocks, too few to keep
        // the workers busy within one picture: each worker may have a picture of its own (x265's
        // default is one picture per two workers), and the look-ahead takes whole pictures rather
        // than slices. Both leave the picture and its size as they were; with them both result
        // movies of a recording are ready about a quarter sooner.
        const int frameThreads = std::min(settings.threads, kMostFrameThreads);
        // With 4 threads this gives pools=4:frame-threads=4:lookahead-slices=0; with 24,
        // frame-threads stops at 16 while pools stays 24.
        parameters += ":pools=" + std::to_string(settings.threads) + ":frame-threads=" + std::to_string(frameThreads) +
                      ":lookahead-slices=0";
    }
    av_opt_set(video_->priv_data, "x265-params", parameters.c_str(), 0);
    check(avcodec_open2(video_.get(), codec, nullptr), "Cannot open the HEVC encoder");

    // The stream is made after the encoder is open, so the parameters copied into it include the
    // encoder's extradata.
    videoStream_ = avformat_new_stream(output_, nullptr);
    if (!videoStream_) throw std::bad_alloc();
    check(avcodec_parameters_from_context(videoStream_->codecpar, video_.get()), "Cannot describe the picture");
    videoStream_->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    // This time base is only a request that avformat_write_header may change, which is why every
    // packet is rescaled to the stream's own time base.
    videoStream_->time_base = video_->time_base;
    videoStream_->avg_frame_rate = video_->framerate;
}

void MovieEncoder::openAudio(int sampleRate) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) fail("No AAC encoder", AVERROR_ENCODER_NOT_FOUND);
    audio_.reset(avcodec_alloc_context3(codec));
    if (!audio_) throw std::bad_alloc();
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    check(av_channel_layout_copy(&audio_->ch_layout, &stereo), "Cannot set up the sound");
    audio_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio_->sample_rate = sampleRate;
    audio_->bit_rate = kAudioBitRate;
    // With 1 / sampleRate as time base, a pts counts samples.
    audio_->time_base = AVRational{1, sampleRate};
    if (output_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    check(avcodec_open2(audio_.get(), codec, nullptr), "Cannot open the AAC encoder");

    audioStream_ = avformat_new_stream(output_, nullptr);
    if (!audioStream_) throw std::bad_alloc();
    check(avcodec_parameters_from_context(audioStream_->codecpar, audio_.get()), "Cannot describe the sound");
    audioStream_->time_base = audio_->time_base;
}

// Cuts the mix into encoder-sized frames whose pts is the sample offset. It drains packets after
// each frame and after the final flush, then marks the sound ended so that a waiting writer wakes.
void MovieEncoder::encodeAudio(const AudioMix& mix) {
    if (!audio_) return;
    // The length comes from channel 0; an empty mix sends no frames and only flushes the encoder.
    const auto length = static_cast<std::int64_t>(mix.channels.empty() ? 0 : mix.channels[0].size());
    // Falls back to 1024 samples when the encoder reports no frame size.
    const int frameSize = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    capture::FramePtr frame(av_frame_alloc());
    capture::PacketPtr sound(av_packet_alloc());
    if (!frame || !sound) throw std::bad_alloc();

    auto collect = [&] {
        while (true) {
            const int status = avcodec_receive_packet(audio_.get(), sound.get());
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            check(status, "Cannot encode the sound");
            av_packet_rescale_ts(sound.get(), audio_->time_base, audioStream_->time_base);
            sound->stream_index = audioStream_->index;
            // A fresh packet is needed because sound is reused by the next receive; move_ref
            // leaves sound blank.
            capture::PacketPtr kept(av_packet_alloc());
            if (!kept) throw std::bad_alloc();
            av_packet_move_ref(kept.get(), sound.get());
            std::lock_guard lock(audioMutex_);
            pendingAudio_.push_back(std::move(kept));
            audioArrived_.notify_all();
        }
    };

    for (std::int64_t offset = 0; offset < length; offset += frameSize) {
        // av_frame_get_buffer needs a frame without buffers, so the previous frame's buffers are
        // released first.
        av_frame_unref(frame.get());
        // The last frame may be short: 48,000 samples in frames of 1024 give 46 full frames and
        // one of 896.
        frame->nb_samples = static_cast<int>(std::min<std::int64_t>(frameSize, length - offset));
        frame->format = audio_->sample_fmt;
        frame->sample_rate = audio_->sample_rate;
        check(av_channel_layout_copy(&frame->ch_layout, &audio_->ch_layout), "Cannot set up the sound");
        check(av_frame_get_buffer(frame.get(), 0), "Cannot hold the sound");
        // Reads channels 0 and 1, so the mix must hold two channels of at least `length` samples.
        for (int channel = 0; channel < 2; ++channel) {
            const float* source = mix.channels[static_cast<std::size_t>(channel)].data() + offset;
            std::copy(source, source + frame->nb_samples, reinterpret_cast<float*>(frame->extended_data[channel]));
        }
        frame->pts = offset;
        check(avcodec_send_frame(audio_.get(), frame.get()), "Cannot encode the sound");
        collect();
    }
    // A null frame flushes the encoder; collect then drains until AVERROR_EOF.
    check(avcodec_send_frame(audio_.get(), nullptr), "Cannot encode the sound");
    collect();
    std::lock_guard lock(audioMutex_);
    audioEnded_ = true;
    audioArrived_.notify_all();
}

// Marks the sound ended with an error, which wakes the picture thread so that it rethrows the
// error; queued packets are not written.
void MovieEncoder::abandonAudio(std::exception_ptr error) {
    std::lock_guard lock(audioMutex_);
    audioError_ = error;
    audioEnded_ = true;
    audioArrived_.notify_all();
}

// Numbers pictures 0, 1, 2… in the frame time base, so they must come in display order.
void MovieEncoder::encodeVideo(AVFrame* frame) {
    frame->pts = nextPicture_++;
    check(avcodec_send_frame(video_.get(), frame), "Cannot encode the picture");
    writeVideoPackets();
}

// Drains the encoder: EAGAIN means it wants more pictures, EOF comes only after finish flushes it.
void MovieEncoder::writeVideoPackets() {
    while (true) {
        const int status = avcodec_receive_packet(video_.get(), packet_.get());
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
        check(status, "Cannot encode the picture");
        // x265 leaves packet durations at 0, which would make the movie one frame short.
        if (packet_->duration <= 0) packet_->duration = 1;
        // Rescaling after the duration is set converts the duration too.
        av_packet_rescale_ts(packet_.get(), video_->time_base, videoStream_->time_base);
        packet_->stream_index = videoStream_->index;
        // The sound up to this picture's decoding time is written first, so the muxer gets packets
        // of both streams in time order.
        writeAudioBefore(static_cast<double>(packet_->dts) * av_q2d(videoStream_->time_base));
        write(packet_.get());
    }
}

// Waits until the sound thread has queued a packet later than `seconds`, or has ended, then writes
// the queued packets up to `seconds`. If packets wait at 0.96, 0.98 and 1.003 s and `seconds` is
// 1.0, the first two are written and 1.003 s stays queued.
void MovieEncoder::writeAudioBefore(std::optional<double> seconds) {
    if (!audio_) return;
    auto timeOf = [&](const AVPacket& packet) { return static_cast<double>(packet.dts) * av_q2d(audioStream_->time_base); };
    while (true) {
        capture::PacketPtr next;
        {
            std::unique_lock lock(audioMutex_);
            // The sound up to this point must be there before a picture after it is written.
            audioArrived_.wait(lock, [&] {
                return audioEnded_ || (seconds && !pendingAudio_.empty() && timeOf(*pendingAudio_.back()) > *seconds);
            });
            // Checked before writing anything, so a sound failure stops the export at the next
            // picture packet.
            if (audioError_) std::rethrow_exception(audioError_);
            // Without `seconds` only an empty queue returns, so every packet left is written.
            if (pendingAudio_.empty() || (seconds && timeOf(*pendingAudio_.front()) > *seconds)) return;
            next = std::move(pendingAudio_.front());
            pendingAudio_.pop_front();
        }
        // Written outside the lock, so the sound thread can keep queuing meanwhile.
        write(next.get());
    }
}

// av_interleaved_write_frame takes the packet's reference and leaves it blank, so packet_ can be
// received into again.
void MovieEncoder::write(AVPacket* packet) {
    check(av_interleaved_write_frame(output_, packet), "Cannot write " + path_.string());
}

// Flushes the video encoder, writes the remaining pictures and then all the remaining sound, which
// may wait for the sound thread to end, before the trailer.
void MovieEncoder::finish() {
    check(avcodec_send_frame(video_.get(), nullptr), "Cannot encode the picture");
    writeVideoPackets();
    writeAudioBefore(std::nullopt);
    check(av_write_trailer(output_), "Cannot complete " + path_.string());
    // avio_closep clears pb, so the destructor does not close the file again.
    check(avio_closep(&output_->pb), "Cannot complete " + path_.string());
}

}  // namespace media::composition
