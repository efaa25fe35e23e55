#pragma once

#include <string_view>

namespace media {

// What a device, a track or a connection carries.
enum class MediaType { video, audio };

// "video", "audio".
std::string_view mediaTypeName(MediaType type);

}  // namespace media
