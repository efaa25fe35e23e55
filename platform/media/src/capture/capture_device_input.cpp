/*
 * Checks a device before wrapping it as an input. A null device raises deviceUnavailable. So does
 * an active format of another media type, a video format without a positive width and height, or
 * an audio format without a positive rate and channel count.
 */
#include "media/capture_device_input.hpp"

#include "media/capture_error.hpp"

namespace media {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(std::shared_ptr<CaptureDevice> device) {
    if (!device) throw CaptureError(CaptureError::Code::deviceUnavailable, "no device");
    const CaptureFormat& format = device->activeFormat();
    bool usable = format.mediaType == device->mediaType() &&
                  (device->mediaType() == MediaType::video ? format.width > 0 && format.height > 0
                                                           : format.sampleRate > 0 && format.channelCount > 0);
    // The detail names the device by its unique ID.
    if (!usable) throw CaptureError(CaptureError::Code::deviceUnavailable, device->uniqueID());
    return std::make_shared<CaptureDeviceInput>(std::move(device));
}

CaptureDeviceInput::CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}

std::string CaptureDeviceInput::description() const {
    return "<CaptureDeviceInput " + device_->localizedName() + " [" + device_->uniqueID() + "]>";
}

}  // namespace media
