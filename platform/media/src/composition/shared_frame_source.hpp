#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "../capture/ffmpeg.hpp"
#include "../decoding/stream_decoder.hpp"

namespace media::composition {

// The decoded frames of one video stream, shared by the readers that go through it from its
// start at the same time, so that two exports of one recording made at once decode it once.
// Each reader moves on at its own pace on its own thread, and whichever needs a frame that is
// not decoded yet decodes it. At most kKeptFrames frames are kept: a reader that is that far
// ahead of the slowest waits for it, and a reader that keeps the others waiting too long (one
// that stopped reading) is let go, to read on with a decoder of its own.
class SharedFrameSource {
public:
    // A reader's place in the stream, from the stream's first frame.
    class Reader {
    public:
        // Joins the readers of the stream that are still near its start, or opens it anew.
        // Throws MediaError (exportFailed) when the stream cannot be opened.
        Reader(std::filesystem::path path, int streamIndex);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;

        // The next frame, by reference into `frame`, and its time in seconds from the stream's
        // start; false at the end of the stream. Rethrows the decoder's failure there.
        bool next(AVFrame* frame, double& seconds);

    private:
        std::filesystem::path path_;
        int streamIndex_;
        std::shared_ptr<SharedFrameSource> source_;
        // The index of the next frame in the stream.
        std::int64_t position_ = 0;
    };

    // The most frames kept at once (about 33 MB of 1280 × 720 pictures).
    static constexpr std::size_t kKeptFrames = 24;
    // How long a reader waits for the slowest one to move before letting it go.
    static constexpr std::chrono::seconds kPatience{2};

    SharedFrameSource(const std::filesystem::path& path, int streamIndex);

private:
    enum class Outcome { frame, end, letGo };
    struct Kept {
        capture::FramePtr frame;
        double seconds = 0;
    };

    // The source other readers of the stream are reading from its start, or a new one.
    static std::shared_ptr<SharedFrameSource> join(const std::filesystem::path& path, int streamIndex,
                                                   const Reader& reader);
    void add(const Reader& reader);
    void leave(const Reader& reader);
    Outcome frameAt(const Reader& reader, std::int64_t position, AVFrame* into, double& seconds);
    // Waits until the frame at `position` can be decoded without keeping more than
    // kKeptFrames; false when `reader` was let go meanwhile.
    bool waitForRoom(std::unique_lock<std::mutex>& lock, const Reader& reader, std::int64_t position);
    void decodeNext();
    // Lets go of the kept frames every reader has passed.
    void dropPassedFrames();
    std::int64_t slowestPosition() const;

    std::mutex mutex_;
    std::condition_variable moved_;
    decoding::StreamDecoder decoder_;
    double frameLength_;
    // The kept frames; the first has index firstKept_ in the stream.
    std::deque<Kept> kept_;
    std::int64_t firstKept_ = 0;
    double lastSeconds_ = 0;
    bool decodedAny_ = false;
    bool ended_ = false;
    std::exception_ptr failure_;
    // The readers reading here, with the index of the frame each needs next.
    std::map<const Reader*, std::int64_t> readers_;
};

}  // namespace media::composition
