#pragma once

#include <string>

#include "foundation/error.hpp"

namespace media {

// A failure of the capture devices, the capture session or a movie file output.
class CaptureError : public foundation::Error {
public:
    enum class Code {
        deviceUnavailable = 1,   // the device cannot be opened
        deviceFailed,            // a running device stopped delivering
        outputNotInSession,      // the output records only inside a session
        sessionNotRunning,       // the output's session does not run
        alreadyRecording,        // the output records to another file
        fileAlreadyExists,       // something is already at the recording's URL
        noDataCaptured,          // the recording ended before any sample arrived
        maximumDurationReached,  // the recording reached the output's longest duration
        recordingInterrupted,    // the session stopped or the output left it while recording
        encoderUnavailable,      // the codec the settings ask for cannot be used
        writeFailed,             // the movie file cannot be written
    };

    explicit CaptureError(Code code, const std::string& detail = {});

    Code captureCode() const noexcept { return captureCode_; }

private:
    Code captureCode_;
};

}  // namespace media
