#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "ffmpeg.hpp"
#include "media/movie_file_output.hpp"

namespace media::capture {

struct VideoTrackSettings {
    int width = 0;
    int height = 0;
    double frameRate = 30;
    VideoCodecType codec = VideoCodecType::h264;
};

struct AudioTrackSettings {
    int sampleRate = 44'100;
    int channelCount = 1;
};

// Encodes pictures and sound into a QuickTime movie at `path`: H.264 with a real-time preset
// or HEVC (tagged hvc1), and AAC. Times are microseconds from the start of the movie. Sound
// beyond `limit` (when given) is cut off, so a capped recording lasts exactly the cap.
// Throws CaptureError (encoderUnavailable, writeFailed).
class MovieWriter {
public:
    MovieWriter(const std::filesystem::path& path, std::optional<VideoTrackSettings> video,
                std::optional<AudioTrackSettings> audio, std::optional<std::int64_t> limit);
    ~MovieWriter();
    MovieWriter(const MovieWriter&) = delete;
    MovieWriter& operator=(const MovieWriter&) = delete;

    void writeVideo(const AVFrame& frame, std::int64_t time);
    void writeAudio(const AVFrame& frame, std::int64_t time);
    // Sound of nothing, from the end of what was written so far up to `duration`.
    void writeSilenceUntil(std::int64_t duration);
    // Flushes the encoders and writes the movie's index; the file is then complete.
    void finish();

    std::int64_t videoFramesWritten() const { return videoFrames_; }

private:
    void closeOutput() noexcept;
    struct Track {
        AVStream* stream = nullptr;
        CodecContextPtr encoder;
    };

    void openVideo(const VideoTrackSettings& settings);
    void openAudio(const AudioTrackSettings& settings);
    void encode(Track& track, const AVFrame* frame);
    void queueSamples(uint8_t** data, int count);
    void encodeQueuedAudio(bool flush);
    std::int64_t allowedSamples(std::int64_t wanted) const;

    AVFormatContext* output_ = nullptr;
    bool headerWritten_ = false;
    bool finished_ = false;
    std::optional<std::int64_t> limit_;

    Track video_;
    double frameRate_ = 30;
    ScalerPtr scaler_;
    FramePtr scaled_;
    std::int64_t lastVideoPts_ = AV_NOPTS_VALUE;
    std::int64_t videoFrames_ = 0;

    Track audio_;
    ResamplerPtr resampler_;
    ResamplerInput resamplerInput_;
    AudioFifoPtr fifo_;
    bool audioStarted_ = false;
    std::int64_t audioStartSample_ = 0;
    std::int64_t samplesQueued_ = 0;   // since the start sample, put into the queue
    std::int64_t samplesEncoded_ = 0;  // since the start sample, sent to the encoder
    PacketPtr packet_;
};

}  // namespace media::capture
