#include "media/audio_engine.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "../capture/device_reader.hpp"
#include "audio_tap.hpp"
#include "foundation/logger.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "media/microphone_permission_error.hpp"
#include "sys/permissions.hpp"

namespace media {

namespace {

const foundation::Logger& log() {
    // Never destroyed: an audio thread left to end by itself may still log during exit.
    static const auto* logger = new foundation::Logger("Platform", "AudioEngine");
    return *logger;
}

std::shared_ptr<CaptureDevice> microphone() { return CaptureDevice::defaultDevice(MediaType::audio); }

// Readers of dropped engines, asked to stop and waited for on a thread of their own, so that
// whoever drops an engine does not wait for its microphone (a read under way, a tap block still
// running). The thread is made on first use and lives as long as the process, like the speech
// model's loading thread; never destroyed, since it may still wait during exit.
class StoppingReaders {
public:
    static StoppingReaders& shared() {
        static auto* readers = new StoppingReaders();
        return *readers;
    }

    void stopWithoutWaiting(std::unique_ptr<capture::DeviceReader> reader) {
        reader->requestStop();
        {
            std::lock_guard lock(mutex_);
            stopping_.push_back(std::move(reader));
            if (!started_) {
                started_ = true;
                std::thread([this] { waitForReaders(); }).detach();
            }
        }
        added_.notify_one();
    }

private:
    void waitForReaders() {
        while (true) {
            std::unique_ptr<capture::DeviceReader> reader;
            {
                std::unique_lock lock(mutex_);
                added_.wait(lock, [this] { return !stopping_.empty(); });
                reader = std::move(stopping_.front());
                stopping_.pop_front();
            }
            reader.reset();  // joins its thread
        }
    }

    std::mutex mutex_;
    std::condition_variable added_;
    std::deque<std::unique_ptr<capture::DeviceReader>> stopping_;
    bool started_ = false;
};

}  // namespace

AudioInputNode::AudioInputNode() : tap_(std::make_shared<AudioTap>()) {}
AudioInputNode::~AudioInputNode() = default;

AudioFormat AudioInputNode::inputFormat() const {
    auto device = microphone();
    if (!device) return {};
    const CaptureFormat& format = device->activeFormat();
    return AudioFormat{static_cast<double>(format.sampleRate), format.channelCount};
}

void AudioInputNode::installTap(std::size_t bufferSize, AudioFormat format, TapBlock block) {
    tap_->install(bufferSize, format, std::move(block));
}

void AudioInputNode::removeTap() { tap_->remove(); }

AudioEngine::AudioEngine() = default;

AudioEngine::~AudioEngine() {
    if (reader_ && isRunning()) StoppingReaders::shared().stopWithoutWaiting(std::move(reader_));
}

void AudioEngine::reset() {
    inputNode_.tap_->reset();
    if (!isRunning()) reader_.reset();
}

void AudioEngine::prepare() {
    if (isRunning() || reader_) return;
    if (sys::PermissionStore::shared().status(sys::PermissionKind::microphone) != sys::PermissionStatus::authorized)
        return;
    auto device = microphone();
    if (!device) return;
    try {
        reader_ = std::make_unique<capture::DeviceReader>(device);
    } catch (const CaptureError&) {
        // start() opens it again and reports why it cannot.
    }
}

asio::awaitable<void> AudioEngine::start() {
    if (isRunning()) co_return;
    auto request = sys::PermissionStore::shared().requestAccess(sys::PermissionKind::microphone);
    const bool granted = co_await std::move(request);
    if (!granted) {
        log().debug("The microphone is not granted");
        throw MicrophonePermissionError();
    }
    startReading();
}

void AudioEngine::startReading() {
    // Another start may have run while this one waited for the answer.
    if (isRunning()) return;
    if (!reader_) {
        auto device = microphone();
        if (!device) throw CaptureError(CaptureError::Code::deviceUnavailable, "there is no microphone");
        reader_ = std::make_unique<capture::DeviceReader>(device);
    }
    // The reader's thread ends before the engine and its tap are gone (stop() joins it).
    std::shared_ptr<AudioTap> tap = inputNode_.tap_;
    reader_->start([tap](const AVFrame& frame, std::int64_t) { tap->deliver(frame); },
                   [](const CaptureError& error) { log().error("The microphone stopped: %@", error); });
    running_.store(true);
}

void AudioEngine::stop() {
    if (reader_ && isRunning()) {
        reader_->requestStop();
        reader_->join();
        reader_.reset();
    }
    running_.store(false);
}

}  // namespace media
