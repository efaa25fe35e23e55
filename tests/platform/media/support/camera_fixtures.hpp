#pragma once

// Capture sessions with a camera made from an FFmpeg lavfi graph, for tests of what shows a
// camera's pictures.

#include <memory>
#include <string>

#include "media/capture_session.hpp"

namespace media::testing {

// A session (not yet running) whose front camera is the lavfi `graph`; throws when the graph
// does not open.
std::shared_ptr<CaptureSession> sessionWithCamera(const std::string& graph);

}  // namespace media::testing
