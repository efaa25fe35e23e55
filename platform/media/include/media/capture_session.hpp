#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "concurrency/cancellable.hpp"
#include "media/capture_connection.hpp"
#include "media/capture_device_input.hpp"
#include "media/movie_file_output.hpp"
#include "media/video_frame.hpp"

namespace media {

// Posted by a session (the object) when one of its devices fails; the user information holds
// the CaptureError under kCaptureSessionErrorKey.
inline constexpr const char* kCaptureSessionRuntimeErrorNotification = "CaptureSessionRuntimeErrorNotification";
inline constexpr const char* kCaptureSessionErrorKey = "CaptureSessionErrorKey";

// Connects capture devices to movie file outputs. A session takes one input per media type
// and one movie file output; it connects every input to every output. While it runs, each
// input is read on a thread of its own.
//
// Changes made between beginConfiguration() and commitConfiguration() reach the running
// session together at the commit; outside such a bracket each change takes effect at once.
// Starting and stopping block until the devices are open or closed. Safe to use from any
// thread.
class CaptureSession {
public:
    CaptureSession();
    // Stops running.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // False when the input is already in a session or this session has an input of its kind.
    bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
    // Throws std::invalid_argument when canAddInput() says no.
    void addInput(std::shared_ptr<CaptureDeviceInput> input);
    void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
    std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const;

    // False when the output is already in a session or this session has an output.
    bool canAddOutput(const std::shared_ptr<MovieFileOutput>& output) const;
    // Throws std::invalid_argument when canAddOutput() says no.
    void addOutput(std::shared_ptr<MovieFileOutput> output);
    // A recording of the output that has not been stopped ends with recordingInterrupted.
    void removeOutput(const std::shared_ptr<MovieFileOutput>& output);
    std::vector<std::shared_ptr<MovieFileOutput>> outputs() const;

    CaptureConnections connections() const;

    void beginConfiguration();
    void commitConfiguration();

    // Opens every input's device and starts reading. A device that cannot be opened is
    // reported through the runtime-error notification; the others run.
    void startRunning();
    // Stops reading and closes the devices; a recording that has not been stopped ends with
    // recordingInterrupted.
    void stopRunning();
    bool isRunning() const;

    // The camera's latest picture while the session runs; nullptr before the first one.
    std::shared_ptr<const VideoFrame> latestVideoFrame() const;
    // Calls `onNewFrame` on the reading thread whenever the camera delivers a picture, and on
    // the stopping thread when the session stops and its picture is gone, until the returned
    // cancellable ends.
    concurrency::Cancellable observeVideoFrames(std::function<void()> onNewFrame);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace media
