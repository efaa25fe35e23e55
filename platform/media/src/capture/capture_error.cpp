/*
 * Builds capture errors in the media.capture domain. The error code is the enum's value, and the
 * message is a fixed sentence for that code, followed by the caller's detail when one is given.
 */
#include "media/capture_error.hpp"

namespace media {

namespace {

std::string describe(CaptureError::Code code) {
    using Code = CaptureError::Code;
    switch (code) {
        case Code::deviceUnavailable:
            return "The capture device cannot be opened";
        case Code::deviceFailed:
            return "The capture device stopped delivering";
        case Code::outputNotInSession:
            return "The movie file output is not in a capture session";
        case Code::sessionNotRunning:
            return "The capture session is not running";
        case Code::alreadyRecording:
            return "The movie file output is already recording";
        case Code::fileAlreadyExists:
            return "A file already exists at the recording's location";
        case Code::noDataCaptured:
            return "The recording stopped before anything was captured";
        case Code::maximumDurationReached:
            return "The recording reached its maximum duration";
        case Code::recordingInterrupted:
            return "The recording was interrupted";
        case Code::encoderUnavailable:
            return "The encoder for the recording is not available";
        case Code::writeFailed:
            return "The movie file cannot be written";
    }
    // Reached only for a value outside the enum's named codes.
    return "Capture failed";
}

}  // namespace

// An empty detail ends the sentence with a full stop. E.g. deviceUnavailable with "no device"
// gives "The capture device cannot be opened: no device".
CaptureError::CaptureError(Code code, const std::string& detail)
    : foundation::Error("media.capture", static_cast<int>(code),
                        detail.empty() ? describe(code) + "." : describe(code) + ": " + detail),
      captureCode_(code) {}

}  // namespace media
