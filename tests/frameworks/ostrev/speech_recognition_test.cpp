// Speech recognised end to end: a sound file, read at the pace of a real microphone, stands for
// the user, and PocketSphinx recognises it with the full English model or with a grammar.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "await.hpp"
#include "media/capture_device.hpp"
#include "ostrev/human_recognizer.hpp"
#include "partials_seen.hpp"
#include "speech_audio.hpp"
#include "sys/permissions.hpp"

namespace {

using namespace std::chrono_literals;
using ostrev::HumanRecognizer;
using ostrev::HumanRecognizerError;

// Counts whitespace-separated tokens: "go forward" gives 2, an empty string 0.
std::size_t wordCount(const std::string& text) {
    std::istringstream words(text);
    return std::distance(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
}

// What one recognition gave.
struct Heard {
    // The partial transcripts in the order the publisher sent them.
    std::vector<std::string> partials;
    // True when the partial stream completed rather than failed.
    bool partialsFinished = false;
    // At most one of transcript and failure is set: the result, or the error the future threw.
    std::optional<std::string> transcript;
    std::optional<HumanRecognizerError> failure;
};

class SpeechRecognitionTest : public testing::Test {
protected:
    // A permission store in the test's own directory grants every request. Real-time pacing makes
    // a file source arrive at microphone speed, which the listening durations below rely on.
    void SetUp() override {
        std::filesystem::create_directories(directory);
        sys::PermissionStore::setShared(
            sys::PermissionStore(directory / "permissions.plist", sys::PermissionPolicies(sys::PermissionPolicy::grant)));
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
    }
    // Clearing both variables keeps a later test from picking up this test's file microphone or
    // grammar.
    void TearDown() override {
        ::unsetenv("QUIMBEL_MICROPHONE");
        ::unsetenv("QUIMBEL_SPEECH_GRAMMAR");
        std::filesystem::remove_all(directory);
    }

    void useMicrophone(const std::string& device) { ::setenv("QUIMBEL_MICROPHONE", device.c_str(), 1); }

    // Listens for `speaking`, then stops and waits for the results, as the translator does.
    Heard listen(std::chrono::milliseconds speaking) {
        auto recognizer = HumanRecognizer::make();
        // The partials are collected from the publisher returned by start, before any speaking
        // time passes.
        auto [future, publisher] = awaitResult(recognizer->start(nullptr));
        PartialsSeen partials(publisher);
        // Sleeping for the whole speaking time lets the source play out before stop is called.
        std::this_thread::sleep_for(speaking);
        awaitResult(recognizer->stop());

        Heard heard;
        try {
            // The result is awaited only after stop, with a 30 s bound.
            heard.transcript = awaitResult(future.value(), 30s);
        } catch (const HumanRecognizerError& error) {
            heard.failure = error;
        }
        // Read after the future has settled, so every partial the recognizer sent is present.
        heard.partials = partials.untilCompleted();
        heard.partialsFinished = partials.finishedNormally();
        awaitResult(recognizer->deactivate());
        return heard;
    }

    // Initialised when the fixture is built, while the test's name is already known. The process
    // id and name keep directories apart.
    std::filesystem::path directory =
        std::filesystem::temp_directory_path() /
        ("speech-recognition-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(SpeechRecognitionTest, RecordedSpeechIsRecognisedWithTheFullEnglishModel) {
    auto samples = speech_audio::readRawSamples(speech_audio::goForward());
    speech_audio::writeWav(directory / "goforward.wav", samples, 16000, 1);
    useMicrophone("file:" + (directory / "goforward.wav").string());

    // The sample count at 16 kHz gives the sound's length: 48 000 samples give 3000 ms, plus 500
    // ms for the tail.
    Heard heard = listen(std::chrono::milliseconds(samples.size() * 1000 / 16000) + 500ms);

    EXPECT_EQ(heard.transcript, "go forward ten meters");
    ASSERT_GE(heard.partials.size(), 2u);
    // More words in the last partial than in the first shows the partials grow as speech arrives.
    EXPECT_GT(wordCount(heard.partials.back()), wordCount(heard.partials.front()));
    EXPECT_TRUE(heard.partialsFinished);
}

TEST_F(SpeechRecognitionTest, SynthesisedSpeechIsRecognisedExactlyWithAGrammar) {
    const std::string sentence = "hello kitty how are you today";
    // The grammar has one public rule, the sentence itself, so recognition can only yield it.
    std::ofstream(directory / "talk.gram") << "#JSGF V1.0;\ngrammar talk;\npublic <sentence> = " << sentence << ";\n";
    ::setenv("QUIMBEL_SPEECH_GRAMMAR", (directory / "talk.gram").c_str(), 1);
    speech_audio::speak(sentence, directory / "talk.wav");
    auto sound = speech_audio::readWav(directory / "talk.wav");
    useMicrophone("file:" + (directory / "talk.wav").string());

    // Synthesised audio uses the file's own sample rate, not a fixed 16 kHz.
    Heard heard = listen(std::chrono::milliseconds(sound.samples.size() * 1000 / sound.sampleRate) + 500ms);

    EXPECT_EQ(heard.transcript, sentence);
    EXPECT_FALSE(heard.partials.empty());
    EXPECT_TRUE(heard.partialsFinished);
}

TEST_F(SpeechRecognitionTest, SilenceFailsTheFutureAndFinishesThePartials) {
    // A silent mono source at 16 kHz.
    useMicrophone("lavfi:anullsrc=r=16000:cl=mono");

    Heard heard = listen(3s);

    // Silence fails the future with a recognition error, gives no partials, and still finishes the
    // partial stream normally.
    EXPECT_EQ(heard.failure, HumanRecognizerError::recognition);
    EXPECT_TRUE(heard.partials.empty());
    EXPECT_TRUE(heard.partialsFinished);
}

}  // namespace
