#pragma once

#include <atomic>
#include <chrono>
#include <memory>

#include "ffmpeg.hpp"
#include "media/capture_device.hpp"

namespace media::capture {

// How long a device may take to open before it counts as missing.
inline constexpr std::chrono::seconds kDeviceOpeningTimeout{5};

// What FFmpeg's blocking calls on a device ask whether to give up: once the reader stops, or
// once an opening that took too long was given up.
struct DeviceInterrupt {
    std::atomic<const std::atomic<bool>*> stop{nullptr};
    std::atomic<bool> abandoned{false};
};

// A device's FFmpeg input, opened, with the decoder of its stream of one media type.
struct DeviceSource {
    std::shared_ptr<DeviceInterrupt> interrupt;  // outlives the input, which calls it
    InputContextPtr input;
    int streamIndex = -1;
    CodecContextPtr decoder;
    CaptureFormat format;
};

// Opens the device. While `stop` (when given) is true, blocking reads return at once. A device
// that has not opened within kDeviceOpeningTimeout, and a `file` device that is not a regular
// file (a FIFO would wait for a writer), is unavailable.
// Throws CaptureError (deviceUnavailable) with the reason.
DeviceSource openDeviceSource(const DeviceAddress& address, MediaType mediaType,
                              const std::atomic<bool>* stop = nullptr);

}  // namespace media::capture
