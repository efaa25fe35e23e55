// The audio engine reading real sources: sound files written here and lavfi graphs stand for
// the microphone.
#include "media/audio_engine.hpp"

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <numbers>
#include <thread>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "concurrency/actor.hpp"
#include "media/capture_device.hpp"
#include "media/capture_error.hpp"
#include "media/microphone_permission_error.hpp"
#include "speech_audio.hpp"
#include "sys/permissions.hpp"

namespace {

using namespace std::chrono_literals;
using media::AudioFormat;
using media::AudioPCMBuffer;

// Keeps what the tap receives until enough has arrived.
class TapRecorder {
public:
    // The block holds this, so the recorder must outlive every call of the tap. Each call copies
    // the buffer in under the lock and wakes any waiter.
    media::AudioInputNode::TapBlock block() {
        return [this](const AudioPCMBuffer& buffer) {
            std::lock_guard lock(mutex_);
            buffers_.push_back(buffer);
            arrived_.notify_all();
        };
    }
    // Waits up to 10 seconds for at least count buffers and returns the first count, or throws on
    // time-out; buffers past count stay stored.
    std::vector<AudioPCMBuffer> waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_for(lock, 10s, [&] { return buffers_.size() >= count; }))
            throw std::runtime_error("the tap received too little");
        return {buffers_.begin(), buffers_.begin() + static_cast<std::ptrdiff_t>(count)};
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return buffers_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<AudioPCMBuffer> buffers_;
};

// The first channel of the buffers, one after another.
std::vector<float> firstChannel(const std::vector<AudioPCMBuffer>& buffers) {
    std::vector<float> samples;
    for (const auto& buffer : buffers) samples.insert(samples.end(), buffer.channels[0].begin(), buffer.channels[0].end());
    return samples;
}

// Starts the engine on the shared pool and waits; the engine's errors are thrown here.
void start(media::AudioEngine& engine) {
    // The future carries any exception from start() out to get(), and a start that has not ended
    // in 10 seconds is reported as an error.
    auto started = asio::co_spawn(concurrency::sharedPool(), engine.start(), asio::use_future);
    if (started.wait_for(10s) != std::future_status::ready) throw std::runtime_error("the start did not end");
    started.get();
}

class AudioEngineTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(directory);
        // Microphone access is granted by default, so each test starts the engine unless it sets a
        // refusal itself.
        useMicrophonePermission(sys::PermissionPolicy::grant);
    }
    void useMicrophonePermission(sys::PermissionPolicy policy) {
        sys::PermissionStore::setShared(
            sys::PermissionStore(directory / "permissions.plist", sys::PermissionPolicies(policy)));
    }
    void TearDown() override {
        ::unsetenv("QUIMBEL_MICROPHONE");
        // Some tests switch to asFastAsPossible, and resetting it here keeps that pacing from
        // reaching later tests.
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
        std::filesystem::remove_all(directory);
    }

    void useMicrophone(const std::string& device) { ::setenv("QUIMBEL_MICROPHONE", device.c_str(), 1); }

    // The process id and the test name keep the directories of parallel or repeated runs apart.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("audio-engine-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(AudioEngineTest, TheInputFormatIsTheMicrophones) {
    // 2205 silent samples at 22050 Hz make a one-channel file of 0.1 seconds.
    speech_audio::writeWav(directory / "voice.wav", std::vector<std::int16_t>(2205), 22050, 1);
    struct Case {
        std::string microphone;
        AudioFormat format;
    };
    // No microphone and a missing file both give the format {0, 0}. A readable file gives its own
    // rate and channel count, and a lavfi graph gives the rate and layout it names.
    for (const Case& c : {Case{"none", {0, 0}}, Case{"file:" + (directory / "missing.wav").string(), {0, 0}},
                          Case{"file:" + (directory / "voice.wav").string(), {22050, 1}},
                          Case{"lavfi:anullsrc=r=48000:cl=stereo", {48000, 2}}}) {
        SCOPED_TRACE(c.microphone);
        useMicrophone(c.microphone);
        media::AudioEngine engine;
        EXPECT_EQ(engine.inputNode().inputFormat(), c.format);
    }
}

TEST_F(AudioEngineTest, TheTapReceivesEverySampleInWholeBuffersThenSilence) {
    std::vector<std::int16_t> ramp(5000);
    // Values run through [-10000, 9999], for example -10000 at i 0 and -9963 at i 1, so each
    // sample is distinct enough to detect a shift.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>((i * 37) % 20000) - 10000;
    speech_audio::writeWav(directory / "ramp.wav", ramp, 16000, 1);
    useMicrophone("file:" + (directory / "ramp.wav").string());
    media::CaptureDevice::setSourcePacing(media::SourcePacing::asFastAsPossible);

    media::AudioEngine engine;
    TapRecorder tap;
    engine.inputNode().installTap(1024, engine.inputNode().inputFormat(), tap.block());
    engine.prepare();
    start(engine);
    // Six buffers of 1024 hold 6144 frames. The 5000 samples end inside the fifth buffer, and
    // everything after them must be silence.
    auto buffers = tap.waitFor(6);
    engine.stop();

    for (const auto& buffer : buffers) {
        EXPECT_EQ(buffer.frameLength(), 1024u);
        EXPECT_EQ(buffer.format, (AudioFormat{16000, 1}));
    }
    auto samples = firstChannel(buffers);
    // Each float must equal the 16-bit sample divided by 32768 exactly, so no gain or resampling
    // was applied.
    for (std::size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(samples[i], ramp[i] / 32768.0f) << "sample " << i;
    for (std::size_t i = ramp.size(); i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0f) << "sample " << i;
}

TEST_F(AudioEngineTest, TheTapConvertsToItsOwnRateAndChannelCount) {
    // One second of a 440 Hz tone at 48 kHz in both channels.
    std::vector<std::int16_t> tone;
    for (int i = 0; i < 48000; ++i) {
        auto value = static_cast<std::int16_t>(16000 * std::sin(2 * std::numbers::pi * 440 * i / 48000.0));
        tone.push_back(value);
        tone.push_back(value);
    }
    speech_audio::writeWav(directory / "tone.wav", tone, 48000, 2);
    useMicrophone("file:" + (directory / "tone.wav").string());
    media::CaptureDevice::setSourcePacing(media::SourcePacing::asFastAsPossible);

    media::AudioEngine engine;
    TapRecorder tap;
    // The tap asks for 16 kHz mono while the file is 48 kHz stereo, so the engine must convert
    // both rate and channels.
    engine.inputNode().installTap(1024, AudioFormat{16000, 1}, tap.block());
    start(engine);
    // Twenty buffers of 1024 hold 20480 samples, enough for the 16000 samples of tone and the
    // silence up to 20000.
    auto buffers = tap.waitFor(20);
    engine.stop();

    EXPECT_EQ(buffers.front().format, (AudioFormat{16000, 1}));
    EXPECT_EQ(buffers.front().channels.size(), 1u);
    // The tone lasts one second of the new rate: loud up to 16000 samples, silent after.
    auto samples = firstChannel(buffers);
    auto rms = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += samples[i] * samples[i];
        return std::sqrt(sum / static_cast<double>(to - from));
    };
    // A sine's RMS is its amplitude over the square root of 2, here about 0.345. Skipping 100
    // samples at each edge leaves out the conversion's transitions.
    EXPECT_NEAR(rms(100, 15900), 16000 / 32768.0 / std::sqrt(2.0), 0.01);
    EXPECT_LT(rms(16100, 20000), 0.001);
}

TEST_F(AudioEngineTest, StartingStoppingAndRemovingTheTap) {
    useMicrophone("none");
    media::AudioEngine missing;
    EXPECT_THROW(start(missing), media::CaptureError);
    EXPECT_FALSE(missing.isRunning());

    useMicrophone("lavfi:anullsrc=r=16000:cl=mono");
    media::AudioEngine engine;
    TapRecorder tap;
    engine.inputNode().installTap(1024, engine.inputNode().inputFormat(), tap.block());
    start(engine);
    // A second start while running must neither throw nor restart the engine.
    start(engine);  // already running: nothing happens
    EXPECT_TRUE(engine.isRunning());
    tap.waitFor(2);

    engine.inputNode().removeTap();
    std::size_t afterRemoval = tap.count();
    std::this_thread::sleep_for(200ms);
    // No buffer may arrive in the 200 ms after removeTap.
    EXPECT_EQ(tap.count(), afterRemoval);

    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    engine.inputNode().installTap(1024, engine.inputNode().inputFormat(), tap.block());
    start(engine);
    // A tap installed after stop works on the next start, adding new buffers past the earlier
    // count.
    tap.waitFor(afterRemoval + 2);
    engine.stop();
}

// The user's answer about the microphone holds for the engine's input as for a capture
// session's: refused, the input does not start, whatever the answer for speech recognition.
TEST_F(AudioEngineTest, TheInputStartsOnlyWithTheMicrophoneGranted) {
    useMicrophone("lavfi:anullsrc=r=16000:cl=mono");
    ::setenv("QUIMBEL_HOME", directory.c_str(), 1);
    ::setenv("QUIMBEL_PERMISSIONS", "microphone=deny,speech=grant", 1);
    // The store is read from the environment variables set just above, which are removed right
    // after so later tests do not read them.
    sys::PermissionStore::setShared(sys::PermissionStore::fromEnvironment());
    ::unsetenv("QUIMBEL_PERMISSIONS");
    ::unsetenv("QUIMBEL_HOME");

    media::AudioEngine engine;
    TapRecorder tap;
    engine.inputNode().installTap(1024, engine.inputNode().inputFormat(), tap.block());
    engine.prepare();
    EXPECT_THROW(start(engine), media::MicrophonePermissionError);
    EXPECT_FALSE(engine.isRunning());
    // The pause gives a wrongly started input time to deliver a buffer, which the count of 0 would
    // catch.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(tap.count(), 0u);

    // The same engine starts once the microphone is granted, so a refused start leaves it able to
    // start again.
    useMicrophonePermission(sys::PermissionPolicy::grant);
    start(engine);
    tap.waitFor(2);
    engine.stop();
}

// The audio thread may be busy (here held inside the tap block) when the engine goes: its
// destruction does not wait for it, and the thread ends by itself once the block returns, never
// calling it again.
TEST_F(AudioEngineTest, DroppingARunningEngineDoesNotWaitForItsThread) {
    useMicrophone("lavfi:anullsrc=r=16000:cl=mono");
    auto engine = std::make_unique<media::AudioEngine>();
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    bool open = false;
    // Goes with the block, once the thread has ended and let go of the tap.
    auto blockHeld = std::make_shared<int>();
    const std::weak_ptr<int> block = blockHeld;
    engine->inputNode().installTap(1024, engine->inputNode().inputFormat(), [&, blockHeld](const AudioPCMBuffer&) {
        std::unique_lock lock(mutex);
        ++calls;
        changed.notify_all();
        // Holds the audio thread inside the block until the test sets open.
        changed.wait(lock, [&] { return open; });
    });
    blockHeld.reset();
    start(*engine);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return calls == 1; })) << "the audio thread reached the block";
    }

    // The engine is dropped on another thread so that, even if the destructor waits for the held
    // block, the test can still open it after 5 seconds.
    auto dropping = std::async(std::launch::async, [&engine] { engine.reset(); });
    const bool returned = dropping.wait_for(5s) == std::future_status::ready;
    {
        std::lock_guard lock(mutex);
        // Released whether or not the drop returned, so the audio thread can leave the block and
        // end.
        open = true;
        changed.notify_all();
    }
    dropping.wait();
    EXPECT_TRUE(returned) << "dropping the engine waited for its audio thread";
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!block.expired() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(block.expired()) << "the audio thread ended";
    std::lock_guard lock(mutex);
    EXPECT_EQ(calls, 1) << "the block is not called after the engine went";
}

}  // namespace
