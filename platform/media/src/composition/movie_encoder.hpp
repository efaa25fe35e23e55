#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <filesystem>
#include <optional>
#include <string>

#include "../capture/ffmpeg.hpp"
#include "audio_mix.hpp"

namespace media::composition {

struct HevcSettings {
    int width = 0;
    int height = 0;
    // One frame lasts numerator / denominator seconds.
    AVRational frameDuration{1, 30};
    // x265's speed preset and constant rate factor.
    std::string preset;
    double crf = 0;
    // x265's worker threads; 0 gives it one per processor.
    int threads = 0;
};

// Encodes HEVC pictures (x265, tagged "hvc1") and, when asked, AAC sound into an MPEG-4 file.
// The sound is encoded on a thread of its own while the pictures are, and written interleaved
// with them: a picture waits until the sound before it has been encoded.
class MovieEncoder {
public:
    // Opens the file and both encoders; throws MediaError (exportFailed).
    MovieEncoder(const std::filesystem::path& path, const HevcSettings& video, std::optional<int> audioSampleRate);
    ~MovieEncoder();
    MovieEncoder(const MovieEncoder&) = delete;
    MovieEncoder& operator=(const MovieEncoder&) = delete;

    // Encodes all of the sound (stereo at the sample rate given when opening). May run on
    // another thread than the pictures.
    void encodeAudio(const AudioMix& mix);
    // The sound could not be made: writing ends with `error`.
    void abandonAudio(std::exception_ptr error);
    // Encodes the next picture (4:2:0, the settings' size).
    void encodeVideo(AVFrame* frame);
    // Flushes both encoders and completes the file.
    void finish();

private:
    void openVideo(const HevcSettings& settings);
    void openAudio(int sampleRate);
    void writeVideoPackets();
    // Writes the waiting sound packets that belong before `seconds` (all of them without it).
    void writeAudioBefore(std::optional<double> seconds);
    void write(AVPacket* packet);

    std::filesystem::path path_;
    AVFormatContext* output_ = nullptr;
    capture::CodecContextPtr video_;
    capture::CodecContextPtr audio_;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    capture::PacketPtr packet_;
    // Encoded sound not written yet, handed from the sound's thread to the pictures'.
    std::mutex audioMutex_;
    std::condition_variable audioArrived_;
    std::deque<capture::PacketPtr> pendingAudio_;
    bool audioEnded_ = false;
    std::exception_ptr audioError_;
    std::int64_t nextPicture_ = 0;
};

}  // namespace media::composition
