#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <asio/awaitable.hpp>

#include "foundation/url.hpp"
#include "media/composition.hpp"
#include "media/video_composition.hpp"

namespace media {

// What an export writes.
enum class ExportPreset {
    // HEVC (x265, 8-bit 4:2:0, tagged "hvc1") at the frame rate of the video composition, and
    // AAC sound, tuned for quality at a speed that keeps a 30-second square movie within
    // seconds. QUIMBEL_HEVC_PRESET names another x265 speed preset (ultrafast … placebo).
    hevcHighestQuality,
};

enum class FileType {
    // An MPEG-4 file, whatever the extension of the output's name.
    mpeg4,
};

// Writes a composition to a movie file. Decoding, drawing and encoding run on the session's
// own threads; the caller only awaits the result.
//
// The picture: one frame per frame duration of the video composition, over the composition's
// duration, each drawn as the video composition's instruction for that time says (the
// background colour, then the layer instructions from the last to the first, each track's
// frame for that time through its transform, the animation tool's layer tree at its place).
// Without a video composition the first video track is shown as stored. The sound: all audio
// tracks mixed, silent where they hold nothing, as long as the picture; a composition
// without audio tracks gives a movie without sound. An export keeps its session alive until
// it ends, so a caller may drop the session while it runs.
class ExportSession : public std::enable_shared_from_this<ExportSession> {
public:
    // Nothing when this machine has no encoder for the preset's formats, or the composition
    // has no video track.
    static std::shared_ptr<ExportSession> make(std::shared_ptr<const Composition> composition, ExportPreset preset);
    // Waits for the session's threads.
    ~ExportSession();
    ExportSession(const ExportSession&) = delete;
    ExportSession& operator=(const ExportSession&) = delete;

    void setVideoComposition(VideoComposition videoComposition);

    // Writes the movie to the file at `url` and returns when it is complete. The file appears
    // only when it is whole: the export writes beside it, under a partial file's name
    // (foundation/partial_file.hpp), and renames. It never replaces a file: one already at `url`
    // (or one that appears there meanwhile) fails the export. Cancelling the awaiting task stops
    // the export within a picture or so: it throws concurrency::CancellationError and leaves no
    // file, unless the movie was in place already. Throws MediaError: outputFileExists;
    // exportFailed for unreadable sources or failures to encode or write; exportAlreadyStarted
    // when called a second time.
    asio::awaitable<void> exportAsynchronously(foundation::URL url, FileType fileType);

    struct Job;

private:
    ExportSession(std::shared_ptr<const Composition> composition, ExportPreset preset);

    std::shared_ptr<const Composition> composition_;
    ExportPreset preset_;
    std::optional<VideoComposition> videoComposition_;
    // Whether an export was asked for: only the first one runs.
    std::atomic<bool> started_{false};
    std::thread worker_;
};

}  // namespace media
