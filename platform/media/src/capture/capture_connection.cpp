/*
 * Describes capture connections as text for logging. A connection shows its media type, device and
 * whether it is active; a list shows its connections comma-separated inside brackets.
 */
#include "media/capture_connection.hpp"

namespace media {

CaptureConnection::CaptureConnection(std::shared_ptr<CaptureDeviceInput> input, const MovieFileOutput* output)
    : input_(std::move(input)), output_(output) {}

std::string CaptureConnection::description() const {
    const auto& device = input_->device();
    return "<CaptureConnection " + std::string(mediaTypeName(mediaType())) + ": " + device->localizedName() + " [" +
           device->uniqueID() + "] -> MovieFileOutput (" + (isActive() ? "active" : "inactive") + ")>";
}

// An empty list gives "[]".
std::string describe(const CaptureConnections& connections) {
    std::string text = "[";
    for (std::size_t index = 0; index < connections.size(); ++index) {
        if (index > 0) text += ", ";
        text += connections[index]->description();
    }
    return text + "]";
}

}  // namespace media
