#pragma once

#include <memory>
#include <string>

#include "media/capture_device.hpp"

namespace media {

// A device as an input of a capture session. The session opens the device while it runs.
class CaptureDeviceInput {
public:
    // Throws CaptureError (deviceUnavailable) when there is no device or it cannot be used.
    static std::shared_ptr<CaptureDeviceInput> make(std::shared_ptr<CaptureDevice> device);

    const std::shared_ptr<CaptureDevice>& device() const { return device_; }
    MediaType mediaType() const { return device_->mediaType(); }

    // "<CaptureDeviceInput Front Camera [lavfi:testsrc2=size=1280x720:rate=30]>".
    std::string description() const;

    explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device);

private:
    std::shared_ptr<CaptureDevice> device_;
};

}  // namespace media
