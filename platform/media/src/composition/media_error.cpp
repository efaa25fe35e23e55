/*
 * Builds media-domain errors that carry a code and a description.
 */
#include "media/media_error.hpp"

#include <utility>

namespace media {

// Passes "media" as the error domain together with the caller's code and text.
MediaError::MediaError(Code code, std::string description)
    : foundation::Error("media", code, std::move(description)) {}

}  // namespace media
