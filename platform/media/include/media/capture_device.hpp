#pragma once

#include <memory>
#include <string>

#include "media/device_address.hpp"
#include "media/media_type.hpp"

namespace media {

enum class CaptureDevicePosition { unspecified, back, front };

// What a device delivers, as found when it was opened: the picture size and frame rate of a
// camera, the sample rate and channel count of a microphone (zero where they do not apply).
struct CaptureFormat {
    MediaType mediaType = MediaType::video;
    int width = 0;
    int height = 0;
    double frameRate = 0;
    int sampleRate = 0;
    int channelCount = 0;
};

// How sources without a clock of their own (lavfi graphs and files) are read. Live devices
// (v4l2, pulse, alsa) always deliver at their own pace.
enum class SourcePacing {
    realTime,         // as a live device would deliver them
    asFastAsPossible  // for tests: a 30-second recording takes a moment
};

// A camera or a microphone: an FFmpeg input named by a device address.
//
// The configured devices come from the environment: QUIMBEL_CAMERA_FRONT, QUIMBEL_CAMERA_BACK
// and QUIMBEL_MICROPHONE, each `format:url` or `none`. Unset, the front camera is the first
// V4L2 capture device (/dev/video*), the back camera the second one or, on a machine with one
// camera, the same one, and the microphone is PulseAudio's default source. A device that is
// switched off, badly specified or cannot be opened is missing: the look-up answers nullptr.
//
// A lavfi or file source never ends: after its last frame a camera keeps showing that
// picture and a microphone hears silence.
class CaptureDevice {
public:
    // The microphone for audio; the front camera for video.
    static std::shared_ptr<CaptureDevice> defaultDevice(MediaType mediaType);
    // The camera at a position (unspecified means front); for audio, the microphone.
    static std::shared_ptr<CaptureDevice> defaultDevice(MediaType mediaType, CaptureDevicePosition position);

    // Opens the device once to learn its format; nullptr when it cannot be opened or has no
    // stream of the media type. A device that opened once is remembered, so a camera in use
    // by a running session is still found.
    static std::shared_ptr<CaptureDevice> open(const DeviceAddress& address, MediaType mediaType,
                                               CaptureDevicePosition position = CaptureDevicePosition::unspecified);

    static void setSourcePacing(SourcePacing pacing);
    static SourcePacing sourcePacing();

    // The address as text, "lavfi:testsrc2=size=1280x720:rate=30".
    std::string uniqueID() const;
    // "Front Camera", "Back Camera", "Camera" or "Microphone".
    std::string localizedName() const;
    MediaType mediaType() const { return mediaType_; }
    CaptureDevicePosition position() const { return position_; }
    const DeviceAddress& address() const { return address_; }
    const CaptureFormat& activeFormat() const { return format_; }
    // Whether the device has a clock of its own (v4l2, pulse, alsa).
    bool isLive() const;

    // "<CaptureDevice Front Camera [v4l2:/dev/video0]>".
    std::string description() const;

    CaptureDevice(DeviceAddress address, MediaType mediaType, CaptureDevicePosition position,
                  CaptureFormat format);

private:
    DeviceAddress address_;
    MediaType mediaType_;
    CaptureDevicePosition position_;
    CaptureFormat format_;
};

}  // namespace media
