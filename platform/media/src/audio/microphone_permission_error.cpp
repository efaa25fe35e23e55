/*
 * Raised when microphone access is refused: domain media.audio, code 1.
 */
#include "media/microphone_permission_error.hpp"

namespace media {

MicrophonePermissionError::MicrophonePermissionError()
    : foundation::Error("media.audio", 1, "Access to the microphone was not granted.") {}

}  // namespace media
