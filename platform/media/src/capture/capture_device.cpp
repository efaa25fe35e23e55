/*
 * Chooses and opens capture devices. The microphone and the cameras come from environment
 * variables when those are set, and otherwise from a default audio address or the V4L2 capture
 * nodes under /dev. The first open of a device reads its format through the device source and
 * caches it by address and media type. Later opens of the same device build a new CaptureDevice
 * from the cache without opening the device again. A failed open is logged and gives null rather
 * than an exception.
 */
#include "media/capture_device.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "device_source.hpp"
#include "foundation/logger.hpp"
#include "foundation/process_info.hpp"
#include "media/capture_error.hpp"

namespace media {

namespace {

const foundation::Logger& log() {
    // Never destroyed: other threads may still use it while the process exits.
    static const foundation::Logger& logger = *new foundation::Logger("Platform", "Capture");
    return logger;
}

// Process-wide and atomic, so any thread may read or set it. It is real-time until set otherwise.
std::atomic<SourcePacing> pacing{SourcePacing::realTime};

// The cache key and unique ID of a device: its format's name, a colon and its URL.
std::string addressText(const DeviceAddress& address) {
    return std::string(deviceFormatName(address.format)) + ":" + address.url;
}

// Formats of devices that opened once, by address and media type.
struct OpenedDevices {
    std::mutex mutex;
    // Only successful opens are stored, so a device that failed is tried again on the next open.
    std::map<std::pair<std::string, MediaType>, CaptureFormat> formats;
};

OpenedDevices& openedDevices() {
    // Never destroyed: other threads may still use it while the process exits.
    static OpenedDevices& devices = *new OpenedDevices();
    return devices;
}

bool isVideoCaptureDevice(const std::filesystem::path& path) {
    // Opened non-blocking so a busy node does not hold up the probe. A node that cannot be opened
    // or queried counts as no capture device.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    v4l2_capability capability{};
    bool capture = false;
    if (::ioctl(descriptor, VIDIOC_QUERYCAP, &capability) == 0) {
        std::uint32_t caps =
            (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
        capture = (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
    }
    ::close(descriptor);
    return capture;
}

// The V4L2 capture devices, /dev/video0 before /dev/video1 before /dev/video10. Metadata
// nodes of a camera are not capture devices and are left out.
std::vector<std::string> videoCaptureDevices() {
    std::vector<std::pair<long, std::string>> found;
    // A /dev that cannot be listed gives no cameras instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        std::string name = entry.path().filename().string();
        // Only "video" followed by at least one character, which must all be digits, is kept. A
        // bare "video" is skipped.
        if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
        std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        if (isVideoCaptureDevice(entry.path())) found.emplace_back(std::stol(digits), entry.path().string());
    }
    // Sorted by number, not by name, so video2 comes before video10.
    std::sort(found.begin(), found.end());
    std::vector<std::string> devices;
    for (auto& item : found) devices.push_back(std::move(item.second));
    return devices;
}

// The configured address: the variable's value, or the default when it is unset.
std::optional<DeviceAddress> configuredAddress(const std::string& variable,
                                                           std::optional<DeviceAddress> fallback) {
    auto value = foundation::ProcessInfo::environment(variable);
    if (!value) return fallback;
    ParsedDevice parsed = parseDeviceAddress(*value);
    if (auto* address = std::get_if<DeviceAddress>(&parsed)) return *address;
    // A value that is set but cannot be parsed does not fall back to the default: the device is
    // reported missing.
    if (auto* problem = std::get_if<DeviceAddressError>(&parsed))
        log().error("%s is not a device (%s); the device is missing", variable, problem->message);
    return std::nullopt;
}

std::optional<DeviceAddress> defaultCamera(CaptureDevicePosition position) {
    auto cameras = videoCaptureDevices();
    if (cameras.empty()) return std::nullopt;
    // A single camera serves both positions. With two or more, back takes the second in order and
    // front the first.
    std::size_t index = position == CaptureDevicePosition::back && cameras.size() > 1 ? 1 : 0;
    return DeviceAddress{DeviceFormat::v4l2, cameras[index]};
}

}  // namespace

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType mediaType) {
    return defaultDevice(mediaType, CaptureDevicePosition::unspecified);
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType mediaType, CaptureDevicePosition position) {
    std::optional<DeviceAddress> address;
    if (mediaType == MediaType::audio) {
        // Microphones have no position.
        position = CaptureDevicePosition::unspecified;
        address =
            configuredAddress("QUIMBEL_MICROPHONE", DeviceAddress{DeviceFormat::pulse, "default"});
    } else {
        // A camera without a position is treated as the front one.
        if (position == CaptureDevicePosition::unspecified) position = CaptureDevicePosition::front;
        bool back = position == CaptureDevicePosition::back;
        auto variable = back ? "QUIMBEL_CAMERA_BACK" : "QUIMBEL_CAMERA_FRONT";
        // Only look for V4L2 devices when the variable leaves the choice to us.
        if (foundation::ProcessInfo::environment(variable))
            address = configuredAddress(variable, std::nullopt);
        else
            address = defaultCamera(position);
    }
    // No address means an unparsable variable or no V4L2 camera.
    if (!address) return nullptr;
    return open(*address, mediaType, position);
}

std::shared_ptr<CaptureDevice> CaptureDevice::open(const DeviceAddress& address, MediaType mediaType,
                                                   CaptureDevicePosition position) {
    auto key = std::make_pair(addressText(address), mediaType);
    auto& devices = openedDevices();
    {
        std::lock_guard lock(devices.mutex);
        // A cached format means the device need not be opened again.
        if (auto found = devices.formats.find(key); found != devices.formats.end())
            return std::make_shared<CaptureDevice>(address, mediaType, position, found->second);
    }
    // The device is opened outside the lock, so two first opens may both open it. emplace then
    // keeps the first format stored.
    try {
        CaptureFormat format = capture::openDeviceSource(address, mediaType).format;
        {
            std::lock_guard lock(devices.mutex);
            devices.formats.emplace(key, format);
        }
        return std::make_shared<CaptureDevice>(address, mediaType, position, format);
    } catch (const CaptureError& error) {
        // The error is logged and null returned, so callers only check for null.
        log().error("%s cannot be opened: %@", key.first, error);
        return nullptr;
    }
}

void CaptureDevice::setSourcePacing(SourcePacing value) {
    pacing.store(value);
}
SourcePacing CaptureDevice::sourcePacing() {
    return pacing.load();
}

CaptureDevice::CaptureDevice(DeviceAddress address, MediaType mediaType, CaptureDevicePosition position,
                             CaptureFormat format)
    : address_(std::move(address)), mediaType_(mediaType), position_(position), format_(format) {}

std::string CaptureDevice::uniqueID() const {
    return addressText(address_);
}

std::string CaptureDevice::localizedName() const {
    // Cameras are named by position. One with no position is plainly "Camera".
    if (mediaType_ == MediaType::audio) return "Microphone";
    switch (position_) {
        case CaptureDevicePosition::front:
            return "Front Camera";
        case CaptureDevicePosition::back:
            return "Back Camera";
        case CaptureDevicePosition::unspecified:
            break;
    }
    return "Camera";
}

bool CaptureDevice::isLive() const {
    // Generated (lavfi) and file sources are not live. Every other format is.
    return address_.format != DeviceFormat::lavfi && address_.format != DeviceFormat::file;
}

std::string CaptureDevice::description() const {
    return "<CaptureDevice " + localizedName() + " [" + uniqueID() + "]>";
}

}  // namespace media
