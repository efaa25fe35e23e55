#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace media {

// The kinds of input a capture device can be read from; each names the FFmpeg input format
// that opens it, except `file`, a media file on disk.
enum class DeviceFormat { v4l2, pulse, alsa, lavfi, file };

// "v4l2", "pulse", "alsa", "lavfi", "file".
std::string_view deviceFormatName(DeviceFormat format);

// A configured device: `format:url`, e.g. v4l2 with "/dev/video0", pulse with "default",
// lavfi with "testsrc2=size=1280x720:rate=30", file with "/srv/speech.wav".
struct DeviceAddress {
    DeviceFormat format;
    std::string url;

    bool operator==(const DeviceAddress&) const = default;
};

// The value "none": the device is switched off.
struct NoDevice {
    bool operator==(const NoDevice&) const = default;
};

// Why a value is not a device address, for the log.
struct DeviceAddressError {
    std::string message;

    bool operator==(const DeviceAddressError&) const = default;
};

using ParsedDevice = std::variant<NoDevice, DeviceAddress, DeviceAddressError>;

// Parses a device setting such as QUIMBEL_CAMERA_FRONT: "none", or a known format, a colon and
// a non-empty url. Only the first colon splits, so the url may hold colons and equals signs of
// its own. A `file` url must be an absolute path: a relative one would depend on the working
// directory, and a value such as "file:http://host/x" must never reach another protocol.
// Nothing is trimmed or defaulted here.
ParsedDevice parseDeviceAddress(std::string_view text);

}  // namespace media
