#pragma once

#include <filesystem>
#include <optional>

#include "../capture/ffmpeg.hpp"

namespace media::playback {

// Decodes the best stream of one kind (picture or sound) of a file, frame after frame, and
// moves within it. Each reader opens the file for itself, so the picture and the sound of a
// movie are read independently of how the file interleaves them.
class StreamReader {
public:
    // Opens the file's best stream of `type`. Throws MediaError (cannotOpen) when the file
    // cannot be read, has no such stream, or its decoder is missing.
    StreamReader(const std::filesystem::path& path, AVMediaType type);

    // Decodes the next frame into `frame`; false at the end of the stream. A damaged packet is
    // skipped, as is a decoding failure of a frame.
    bool next(AVFrame* frame);
    // Moves to the key frame at or before `seconds`, so that the frames that follow reach it.
    void seek(double seconds);

    // A frame's time in seconds from the start of the file; nothing known gives `fallback`.
    double seconds(const AVFrame& frame, double fallback) const;

    const AVStream& stream() const { return *input_->streams[streamIndex_]; }
    const AVCodecContext& context() const { return *decoder_; }

private:
    void feed();

    capture::InputContextPtr input_;
    capture::CodecContextPtr decoder_;
    capture::PacketPtr packet_;
    int streamIndex_ = -1;
    bool draining_ = false;
    bool ended_ = false;
};

// What a file holds, as a player needs it.
struct MediaSummary {
    double duration = 0;  // seconds
    bool hasVideo = false;
    bool hasAudio = false;
    int rotation = 0;  // the clockwise turn (0, 90, 180, 270) that shows the picture upright
};

// Reads the summary of a file. Throws MediaError (cannotOpen) when it cannot be read.
MediaSummary summarize(const std::filesystem::path& path);

// The error text FFmpeg gives for a file that cannot be opened, for the messages above.
std::string describeOpenFailure(const std::filesystem::path& path, int code);

}  // namespace media::playback
