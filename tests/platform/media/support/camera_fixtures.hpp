#pragma once

// Capture sessions with a camera made from an FFmpeg lavfi graph, for tests of what shows a
// camera's pictures.

#include <filesystem>
#include <memory>
#include <string>

#include "media/capture_session.hpp"

namespace media::testing {

// A session (not yet running) whose front camera is the lavfi `graph`; throws when the graph
// does not open.
std::shared_ptr<CaptureSession> sessionWithCamera(const std::string& graph);

// A camera that fails while it runs, for a `file:` device: a raw movie (YUV4MPEG2, 64 × 48,
// 10 pictures a second) of `pictures` grey pictures, followed by bytes that are no picture, at
// which reading the file fails.
void writeFailingCameraFile(const std::filesystem::path& file, int pictures);

}  // namespace media::testing
