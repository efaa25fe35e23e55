#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include <asio/awaitable.hpp>

#include "media/audio_buffer.hpp"

namespace media {

namespace capture {
class DeviceReader;
}
class AudioTap;

// The sound input of an audio engine: the configured microphone (QUIMBEL_MICROPHONE; see
// CaptureDevice for the values and the default).
class AudioInputNode {
public:
    // Called on the engine's audio thread with each buffer; the buffer is only borrowed.
    using TapBlock = std::function<void(const AudioPCMBuffer& buffer)>;

    AudioInputNode();
    ~AudioInputNode();
    AudioInputNode(const AudioInputNode&) = delete;
    AudioInputNode& operator=(const AudioInputNode&) = delete;

    // The microphone's format as it delivers sound; 0 channels and a rate of 0 when there is
    // no microphone (switched off, badly specified or not to be opened).
    AudioFormat inputFormat() const;

    // While the engine runs, hands the input to `block` in buffers of exactly `bufferSize`
    // frames, converted to `format` (its rate and channel count). Replaces an earlier tap.
    void installTap(std::size_t bufferSize, AudioFormat format, TapBlock block);
    // Once this returns, the block is not called again.
    void removeTap();

private:
    friend class AudioEngine;
    std::shared_ptr<AudioTap> tap_;
};

// Reads the microphone on a thread of its own while it runs and feeds the input node's tap.
// Live devices deliver at their own pace; lavfi graphs and files are paced as
// CaptureDevice::sourcePacing() says and, after their end, deliver silence. Use it from one
// thread at a time (an actor); only the tap block runs elsewhere.
class AudioEngine {
public:
    AudioEngine();
    // Stops the engine without waiting for the audio thread: it ends by itself, at most after
    // the tap block it is running (the tap keeps what its block holds until then).
    ~AudioEngine();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    AudioInputNode& inputNode() { return inputNode_; }

    // Drops the sound the tap holds that has not made a whole buffer yet, and a microphone
    // opened by prepare() that has not started.
    void reset();
    // Opens the microphone ahead of start(), so that start() begins at once, when the user
    // has let the app use it. A microphone that cannot be opened is left for start() to report.
    void prepare();
    // Starts reading the microphone; nothing happens when the engine runs already. Asks the
    // user for the microphone first when they have not answered yet (resuming on the caller's
    // executor). Throws MicrophonePermissionError when the microphone is not granted, and
    // CaptureError (deviceUnavailable) when there is no microphone or it cannot be opened.
    asio::awaitable<void> start();
    // Stops reading and waits for the audio thread to end; the tap stays installed.
    void stop();
    bool isRunning() const { return running_.load(); }

private:
    void startReading();

    AudioInputNode inputNode_;
    std::unique_ptr<capture::DeviceReader> reader_;
    std::atomic<bool> running_{false};
};

}  // namespace media
