#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "device_source.hpp"
#include "media/capture_error.hpp"

namespace media::capture {

// Microseconds on the steady clock: the one timeline every device's samples are placed on.
std::int64_t captureClockNow();

// Reads one device on a thread of its own and hands each decoded frame, with its time on the
// capture clock, to the frame handler. Live devices deliver at their own pace; lavfi graphs
// and files are paced by the reader (or not, as CaptureDevice::sourcePacing() says) and never
// end: after their last frame a picture is repeated and sound turns to silence. A paced camera that
// falls behind keeps to the clock, as a live one does: fewer pictures, not a slower movie.
class DeviceReader {
public:
    // Called on the reading thread; the frame is only borrowed for the call.
    using FrameHandler = std::function<void(const AVFrame& frame, std::int64_t time)>;
    using FailureHandler = std::function<void(const CaptureError& error)>;

    // Opens the device; throws CaptureError (deviceUnavailable).
    explicit DeviceReader(std::shared_ptr<CaptureDevice> device);
    // Stops and joins the thread.
    ~DeviceReader();
    DeviceReader(const DeviceReader&) = delete;
    DeviceReader& operator=(const DeviceReader&) = delete;

    void start(FrameHandler onFrame, FailureHandler onFailure);
    // Asks the thread to end; returns at once.
    void requestStop();
    // Waits for the thread to end (after requestStop()).
    void join();

private:
    void run();
    void readUntilEnd();
    void continueAfterEnd();
    bool deliver(const AVFrame& frame);
    bool deliverAt(const AVFrame& frame, std::int64_t time);
    std::int64_t picturePeriod() const;
    // Sleeps until `time` on the capture clock; false when asked to stop meanwhile.
    bool waitUntil(std::int64_t time);

    std::shared_ptr<CaptureDevice> device_;
    std::atomic<bool> stop_{false};
    DeviceSource source_;
    bool paced_ = false;
    FrameHandler onFrame_;
    FailureHandler onFailure_;

    // The timeline of the delivered frames.
    std::int64_t anchor_ = 0;
    std::int64_t firstSourceTime_ = 0;
    bool anchored_ = false;
    std::int64_t samplesDelivered_ = 0;
    std::int64_t nextTime_ = 0;
    FramePtr lastPicture_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace media::capture
