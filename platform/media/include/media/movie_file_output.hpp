#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/url.hpp"
#include "media/capture_connection.hpp"
#include "media/time.hpp"

namespace media {

class MovieFileOutput;

// The codecs a movie file output writes pictures with.
enum class VideoCodecType { h264, hevc };

// The four-character code of a codec as written into the movie ("avc1", "hvc1").
std::string videoCodecName(VideoCodecType codec);

// What an output writes for one connection, as text keys and values.
using OutputSettings = std::map<std::string, std::string>;
// The codec of a connection: videoCodecName(…) for pictures, "aac" for sound.
inline constexpr const char* kCodecSettingKey = "codec";

// "{codec = avc1}".
std::string describe(const OutputSettings& settings);

// Hears how a recording goes. Every call arrives on the output's own serial queue, in order.
class FileOutputRecordingDelegate {
public:
    virtual ~FileOutputRecordingDelegate() = default;

    virtual void fileOutputDidStartRecording(const std::shared_ptr<MovieFileOutput>& output, const foundation::URL& url,
                                             const CaptureConnections& connections);
    virtual void fileOutputDidPauseRecording(const std::shared_ptr<MovieFileOutput>& output, const foundation::URL& url,
                                             const CaptureConnections& connections);
    virtual void fileOutputDidResumeRecording(const std::shared_ptr<MovieFileOutput>& output,
                                              const foundation::URL& url, const CaptureConnections& connections);
    // The recording is over. With an error, whatever was recorded before it may still be in
    // a complete file at the URL (for example when the longest duration was reached).
    virtual void fileOutputDidFinishRecording(const std::shared_ptr<MovieFileOutput>& output,
                                              const foundation::URL& url, const CaptureConnections& connections,
                                              std::exception_ptr error) = 0;
};

// Records what its session's inputs deliver into a QuickTime movie: pictures as H.264 (or
// HEVC when the connection's settings ask for it), sound as AAC, upright as the camera
// delivers them. A recording whose session has no input that delivers gets a silent sound
// track instead, as long as the recording lasted, so that it is still a movie.
//
// The file appears at the URL complete, when the recording finishes; it never replaces a
// file already there. Make outputs with std::make_shared.
class MovieFileOutput : public std::enable_shared_from_this<MovieFileOutput> {
public:
    MovieFileOutput();
    ~MovieFileOutput();
    MovieFileOutput(const MovieFileOutput&) = delete;
    MovieFileOutput& operator=(const MovieFileOutput&) = delete;

    // The picture codecs this machine can encode, H.264 first.
    std::vector<VideoCodecType> availableVideoCodecTypes() const;

    // The connections of this output in its session; none outside a session.
    CaptureConnections connections() const;
    std::shared_ptr<CaptureConnection> connection(MediaType mediaType) const;

    // The settings for one of this output's connections; throws CaptureError
    // (encoderUnavailable) for a codec it cannot write.
    OutputSettings outputSettings(const CaptureConnection& connection) const;
    void setOutputSettings(const OutputSettings& settings, const CaptureConnection& connection);

    // The longest recording; zero (the default) means no limit. A recording that reaches it
    // finishes by itself with CaptureError maximumDurationReached and a complete file.
    Time maxRecordedDuration() const;
    void setMaxRecordedDuration(Time duration);

    // Starts a recording to `url`. The output counts as recording from this call until the
    // delegate hears of the finish: during that call it records no more, and a new recording
    // can start. A request that cannot be honoured (no session, a session that does not run,
    // a recording already under way, a file already at the URL) is answered by a finish call
    // with the error.
    void startRecording(const foundation::URL& url, std::shared_ptr<FileOutputRecordingDelegate> delegate);
    // Ends the recording: what arrived before this call is written, then the file is
    // finished even when the output leaves its session or the session stops right after.
    void stopRecording();
    bool isRecording() const;

    struct Impl;

private:
    friend class CaptureSession;
    std::shared_ptr<Impl> impl_;
};

}  // namespace media
