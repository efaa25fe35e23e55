#pragma once

#include <atomic>

#include "ffmpeg.hpp"
#include "media/capture_device.hpp"

namespace media::capture {

// A device's FFmpeg input, opened, with the decoder of its stream of one media type.
struct DeviceSource {
    InputContextPtr input;
    int streamIndex = -1;
    CodecContextPtr decoder;
    CaptureFormat format;
};

// Opens the device. While `stop` (when given) is true, blocking reads return at once.
// Throws CaptureError (deviceUnavailable) with FFmpeg's reason.
DeviceSource openDeviceSource(const DeviceAddress& address, MediaType mediaType,
                              const std::atomic<bool>* stop = nullptr);

}  // namespace media::capture
