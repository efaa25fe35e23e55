#pragma once

#include "foundation/error.hpp"

namespace media {

// The user has not let the app use the microphone: an audio engine's input does not start.
class MicrophonePermissionError : public foundation::Error {
public:
    MicrophonePermissionError();
};

}  // namespace media
