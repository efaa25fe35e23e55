#include "camera_fixtures.hpp"

#include <stdexcept>

#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"

namespace media::testing {

std::shared_ptr<CaptureSession> sessionWithCamera(const std::string& graph) {
    auto device = CaptureDevice::open({DeviceFormat::lavfi, graph}, MediaType::video, CaptureDevicePosition::front);
    if (!device) throw std::runtime_error("the lavfi graph does not open: " + graph);
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::make(device));
    return session;
}

}  // namespace media::testing
