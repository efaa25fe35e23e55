#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "media/capture_device_input.hpp"

namespace media {

class MovieFileOutput;

// The path from one input of a session to one of its outputs, for one media type. The
// session forms it when a matching input and output are both in it and drops it when either
// leaves.
class CaptureConnection {
public:
    CaptureConnection(std::shared_ptr<CaptureDeviceInput> input, const MovieFileOutput* output);

    MediaType mediaType() const { return input_->mediaType(); }
    const std::shared_ptr<CaptureDeviceInput>& input() const { return input_; }
    const MovieFileOutput* output() const { return output_; }
    // Whether its input delivers: the session runs and the device is open.
    bool isActive() const { return active_.load(); }

    // "<CaptureConnection video: Front Camera [lavfi:…] -> MovieFileOutput (active)>".
    std::string description() const;

    // The session's bookkeeping.
    void setActive(bool active) { active_.store(active); }

private:
    std::shared_ptr<CaptureDeviceInput> input_;
    const MovieFileOutput* output_;
    std::atomic<bool> active_{false};
};

using CaptureConnections = std::vector<std::shared_ptr<CaptureConnection>>;

// "[<…>, <…>]", "[]" for none.
std::string describe(const CaptureConnections& connections);

}  // namespace media
