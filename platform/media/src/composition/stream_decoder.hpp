#pragma once

#include <filesystem>

#include "../capture/ffmpeg.hpp"

namespace media::composition {

// Decodes one stream of a file from its beginning, frame after frame.
class StreamDecoder {
public:
    // Throws MediaError (exportFailed) when the file or its decoder cannot be opened.
    StreamDecoder(const std::filesystem::path& path, int streamIndex);

    // Decodes the next frame into `frame`; false at the end of the stream. A damaged packet is
    // skipped; other decoding failures throw MediaError (exportFailed).
    bool next(AVFrame* frame);

    const AVStream& stream() const { return *input_->streams[streamIndex_]; }
    const AVCodecContext& context() const { return *decoder_; }
    // A frame's time in seconds from the start of the stream; nothing known gives `fallback`.
    double seconds(const AVFrame& frame, double fallback) const;

private:
    // Hands the decoder the stream's next packet, or the end of the stream.
    void feed();

    std::filesystem::path path_;
    int streamIndex_;
    capture::InputContextPtr input_;
    capture::CodecContextPtr decoder_;
    capture::PacketPtr packet_;
    bool draining_ = false;
};

}  // namespace media::composition
