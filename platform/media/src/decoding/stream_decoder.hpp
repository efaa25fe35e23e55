#pragma once

#include <cstdint>
#include <filesystem>

#include "../capture/ffmpeg.hpp"
#include "media/media_error.hpp"

namespace media::decoding {

// Opens a media file for reading, always as a local file (a name with a colon is not taken for
// a protocol). Throws MediaError with `failure` when it cannot be opened or its streams read.
capture::InputContextPtr openMediaFile(const std::filesystem::path& path, MediaError::Code failure);

// The file's best stream of `type`, leaving out cover pictures; -1 when there is none.
int bestStream(AVFormatContext& input, AVMediaType type);

// How a decoder reads its stream.
struct DecoderOptions {
    // The error code of every MediaError the decoder throws.
    MediaError::Code failure = MediaError::cannotOpen;
    // What a read or decoding failure in the middle of the stream does: a player goes on with
    // what it has (the frame is skipped, a failed read ends the stream); an export fails, also
    // when the file ends before the data its index lists (a recording cut short).
    enum class OnDamage { skip, fail } onDamage = OnDamage::skip;
    // Where frame times count from: the file's start, which keeps a movie's picture and sound in
    // step, or the stream's own first time.
    enum class TimeOrigin { file, stream } origin = TimeOrigin::file;
    // Decoding threads; 0 lets the decoder choose.
    int threads = 0;
};

// Decodes one stream of a file, frame after frame, and moves within it. Each decoder opens the
// file for itself, so the streams of one file are read independently of how it interleaves
// them. A damaged packet is always skipped: the next one may decode.
class StreamDecoder {
public:
    // Decodes stream `streamIndex`. Throws MediaError when the file, the stream or its decoder
    // cannot be opened.
    StreamDecoder(const std::filesystem::path& path, int streamIndex, DecoderOptions options);
    // Decodes the file's best stream of `type`; a file without one is a MediaError too.
    StreamDecoder(const std::filesystem::path& path, AVMediaType type, DecoderOptions options);

    // Decodes the next frame into `frame`; false at the end of the stream.
    bool next(AVFrame* frame);
    // Moves to the key frame at or before `seconds`, so that the frames that follow reach it.
    void seek(double seconds);
    // A frame's time in seconds from the origin of the options; nothing known gives `fallback`.
    double seconds(const AVFrame& frame, double fallback) const;

    const AVStream& stream() const { return *input_->streams[streamIndex_]; }
    // The frames every decoder of the process has decoded so far, for tests that check how
    // often a stream was decoded.
    static std::uint64_t framesDecoded();
    const AVCodecContext& context() const { return *decoder_; }

private:
    struct OpenedStream {
        capture::InputContextPtr input;
        int index = -1;
    };
    static OpenedStream openBestStream(const std::filesystem::path& path, AVMediaType type, MediaError::Code failure);
    StreamDecoder(const std::filesystem::path& path, OpenedStream opened, DecoderOptions options);
    // Hands the decoder the stream's next packet, or the end of the stream.
    void feed();
    // Whether the file's index places packets of the stream beyond the file's end.
    bool endsBeforeItsData() const;
    [[noreturn]] void fail(const std::string& what, int status) const;
    // The origin of the frame times, in seconds of the file's clock.
    double originSeconds() const;

    std::filesystem::path path_;
    DecoderOptions options_;
    capture::InputContextPtr input_;
    int streamIndex_;
    capture::CodecContextPtr decoder_;
    capture::PacketPtr packet_;
    bool draining_ = false;
};

}  // namespace media::decoding
