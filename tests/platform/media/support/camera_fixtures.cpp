/*
 * Builds cameras for capture tests: a session whose only input is an FFmpeg lavfi graph, and a
 * YUV4MPEG2 file that gives some grey pictures and then fails to read.
 */
#include "camera_fixtures.hpp"

#include <fstream>
#include <stdexcept>

#include "media/capture_device.hpp"
#include "media/capture_device_input.hpp"

namespace media::testing {

std::shared_ptr<CaptureSession> sessionWithCamera(const std::string& graph) {
    // A null device means the graph would not open; it is turned into an exception that names the
    // graph.
    auto device = CaptureDevice::open({DeviceFormat::lavfi, graph}, MediaType::video, CaptureDevicePosition::front);
    if (!device) throw std::runtime_error("the lavfi graph does not open: " + graph);
    auto session = std::make_shared<CaptureSession>();
    session->addInput(CaptureDeviceInput::make(device));
    return session;
}

void writeFailingCameraFile(const std::filesystem::path& file, int pictures) {
    constexpr int width = 64;
    constexpr int height = 48;
    std::ofstream out(file, std::ios::binary);
    // Each 4:2:0 picture is width × height × 3/2 bytes, 4608 here. Every byte is 128, which gives
    // a mid-grey picture with neutral colour.
    out << "YUV4MPEG2 W" << width << " H" << height << " F10:1 Ip A1:1 C420jpeg\n";
    const std::string picture(width * height * 3 / 2, static_cast<char>(128));
    for (int index = 0; index < pictures; ++index) out << "FRAME\n" << picture;
    // These bytes have no FRAME tag, so reading fails after the last real picture.
    out << "THIS IS NO PICTURE\n" << std::string(4096, 'x');
    if (!out) throw std::runtime_error("could not write " + file.string());
}

}  // namespace media::testing
