/*
 * Names a media type; every value other than video is called audio.
 */
#include "media/media_type.hpp"

namespace media {

std::string_view mediaTypeName(MediaType type) {
    return type == MediaType::video ? "video" : "audio";
}

}  // namespace media
