// Recognition with PocketSphinx and its installed English model, fed buffer by buffer the way
// a microphone tap feeds it.
#include "speech/speech_recognizer.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

#include <sys/stat.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "concurrency/actor.hpp"
#include "foundation/logger.hpp"
#include "speech_audio.hpp"

namespace {

using namespace std::chrono_literals;
using speech::SpeechAudioBufferRecognitionRequest;
using speech::SpeechRecognitionTask;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// One delegate report: kind, its text if any, and for a finish whether it succeeded.
struct Event {
    enum class Kind { hypothesis, finalResult, finish };
    Kind kind;
    std::string text;
    bool successfully = false;
    // Compared only by address to sort reports by task; it is never dereferenced.
    const SpeechRecognitionTask* task = nullptr;
};

// Writes down every report of the tasks it is the delegate of, and notices two reports that
// overlap (they must come one at a time, from the recognizer's serial queue).
class RecordingDelegate final : public speech::SpeechRecognitionTaskDelegate {
public:
    void speechRecognitionTaskDidHypothesizeTranscription(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                          const speech::Transcription& transcription) override {
        record({Event::Kind::hypothesis, transcription.formattedString, false, task.get()});
    }
    void speechRecognitionTaskDidFinishRecognition(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                   const speech::SpeechRecognitionResult& result) override {
        // A finish with a result must carry the final one, not a partial.
        EXPECT_TRUE(result.isFinal);
        record({Event::Kind::finalResult, result.bestTranscription.formattedString, false, task.get()});
    }
    void speechRecognitionTaskDidFinishSuccessfully(const std::shared_ptr<SpeechRecognitionTask>& task,
                                                    bool successfully) override {
        record({Event::Kind::finish, {}, successfully, task.get()});
    }

    // The reports about `task`, once it has finished.
    std::vector<Event> eventsOf(const std::shared_ptr<SpeechRecognitionTask>& task,
                                std::chrono::seconds limit = 30s) {
        std::unique_lock lock(mutex_);
        // The predicate is checked under the lock each time record notifies, so a finish recorded
        // before the wait began is seen at once; waiting gives up after `limit`.
        bool finished = changed_.wait_for(lock, limit, [&] {
            return std::any_of(events_.begin(), events_.end(), [&](const Event& event) {
                return event.task == task.get() && event.kind == Event::Kind::finish;
            });
        });
        if (!finished) throw std::runtime_error("the task did not finish");
        std::vector<Event> events;
        // Reports keep the order they were recorded in.
        for (const auto& event : events_)
            if (event.task == task.get()) events.push_back(event);
        return events;
    }

    // The reports about `task` so far.
    std::vector<Event> eventsSoFar(const std::shared_ptr<SpeechRecognitionTask>& task) {
        std::lock_guard lock(mutex_);
        std::vector<Event> events;
        for (const auto& event : events_)
            if (event.task == task.get()) events.push_back(event);
        return events;
    }

    bool overlapped() const { return overlapped_.load(); }

private:
    void record(Event event) {
        // `inside_` counts reports in progress; a nonzero count before this one's increment means
        // another thread is reporting at the same time.
        if (inside_.fetch_add(1) != 0) overlapped_.store(true);
        {
            std::lock_guard lock(mutex_);
            events_.push_back(std::move(event));
        }
        // Holding the count up for a moment widens the window, so overlapping calls are caught
        // more often rather than slipping past each other.
        std::this_thread::sleep_for(1ms);  // gives an overlapping report the chance to show
        inside_.fetch_sub(1);
        // Wakes eventsOf after the lock is released and the count dropped.
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::atomic<int> inside_{0};
    std::atomic<bool> overlapped_{false};
};

// Texts of one kind, in the order reported.
std::vector<std::string> textsOf(const std::vector<Event>& events, Event::Kind kind) {
    std::vector<std::string> texts;
    for (const auto& event : events)
        if (event.kind == kind) texts.push_back(event.text);
    return texts;
}

class SpeechRecognizerTest : public testing::Test {
protected:
    // The variables would otherwise choose the model of every later test's recognizer; the folder
    // is per process, so removing it clears what this test made.
    void TearDown() override {
        ::unsetenv("QUIMBEL_SPEECH_GRAMMAR");
        ::unsetenv("QUIMBEL_SPEECH_LM");
        std::filesystem::remove_all(directory);
    }

    std::shared_ptr<speech::SpeechRecognizer> makeRecognizer() {
        return speech::SpeechRecognizer::make(foundation::Locale::fromIdentifier("en_US.UTF-8"));
    }

    // Waits for the recognizer's model on the shared pool.
    static std::future<bool> availabilityOf(speech::SpeechRecognizer& recognizer) {
        // awaitAvailability runs on the shared pool, and the returned future lets a plain test
        // thread wait for it with a time limit.
        return asio::co_spawn(concurrency::sharedPool(), recognizer.awaitAvailability(), asio::use_future);
    }
    static bool isAvailable(speech::SpeechRecognizer& recognizer) {
        auto available = availabilityOf(recognizer);
        // The answer is the bool from awaitAvailability; a model still loading after 60 s fails
        // the test instead of hanging it.
        if (available.wait_for(60s) != std::future_status::ready) throw std::runtime_error("the model did not load");
        return available.get();
    }

    // Appends the buffers to a new request for a new task, ends the audio and returns the task.
    std::shared_ptr<SpeechRecognitionTask> recognise(speech::SpeechRecognizer& recognizer,
                                                     const std::vector<media::AudioPCMBuffer>& buffers) {
        auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
        // The task and its delegate exist before any audio arrives, so no report can be missed.
        auto task = recognizer.recognitionTask(request, delegate);
        for (const auto& buffer : buffers) request->append(buffer);
        // Ending the audio is what lets the task finish without waiting for a pause.
        request->endAudio();
        return task;
    }

    // One folder per process, so tests run in parallel do not share files.
    std::filesystem::path directory = std::filesystem::temp_directory_path() /
                                      ("speech-" + std::to_string(::getpid()));
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
    // Collects log messages so a test can look for the recognizer's own.
    foundation::LogCapture log;
};

TEST_F(SpeechRecognizerTest, RecordedSpeechGivesGrowingPartialsThenTheFinalTranscript) {
    auto recognizer = makeRecognizer();
    ASSERT_TRUE(isAvailable(*recognizer));
    auto samples = speech_audio::readRawSamples(speech_audio::goForward());
    // The raw recording is 16 kHz mono, cut into buffers as a microphone tap would deliver them.
    auto task = recognise(*recognizer, speech_audio::buffersOf(samples, 16000, 1));

    auto events = delegate->eventsOf(task);
    auto partials = textsOf(events, Event::Kind::hypothesis);
    ASSERT_GE(partials.size(), 2u);
    // A partial is reported only when its text changed from the previous one.
    for (std::size_t i = 1; i < partials.size(); ++i) EXPECT_NE(partials[i], partials[i - 1]);
    EXPECT_EQ(partials.back(), "go forward ten meters");
    // Partials, then the final result, then the finish.
    ASSERT_GE(events.size(), 3u);
    // The final result is second to last, just before the finish.
    EXPECT_EQ(events[events.size() - 2].kind, Event::Kind::finalResult);
    EXPECT_EQ(events[events.size() - 2].text, "go forward ten meters");
    EXPECT_EQ(events.back().kind, Event::Kind::finish);
    EXPECT_TRUE(events.back().successfully);
    EXPECT_FALSE(delegate->overlapped());
}

TEST_F(SpeechRecognizerTest, AudioOfAnotherRateAndChannelCountIsConvertedWithoutLoss) {
    std::filesystem::create_directories(directory);
    auto wav = directory / "goforward-44k-stereo.wav";
    // sox turns the 16 kHz mono raw recording into a 44.1 kHz stereo WAV, so the recognizer must
    // convert both the rate and the channel count.
    speech_audio::run({"sox", "-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1",
                       speech_audio::goForward().string(), "-r", "44100", "-c", "2", wav.string()});
    auto sound = speech_audio::readWav(wav);
    ASSERT_EQ(sound.sampleRate, 44100);

    auto recognizer = makeRecognizer();
    auto task = recognise(*recognizer, speech_audio::buffersOf(sound.samples, sound.sampleRate, sound.channels));
    EXPECT_THAT(textsOf(delegate->eventsOf(task), Event::Kind::finalResult), ElementsAre("go forward ten meters"));
}

TEST_F(SpeechRecognizerTest, ACancelledTaskFailsAndTheNextTaskRecognisesWithTheSameDecoder) {
    auto recognizer = makeRecognizer();
    auto buffers = speech_audio::buffersOf(speech_audio::readRawSamples(speech_audio::goForward()), 16000, 1);

    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    auto cancelled = recognizer->recognitionTask(request, delegate);
    // Only half the buffers are fed and endAudio is never called, so cancel, not the end of the
    // audio, ends this task.
    for (std::size_t i = 0; i < buffers.size() / 2; ++i) request->append(buffers[i]);
    cancelled->cancel();
    // The second task starts right after the cancel on the same recognizer, so it must get the
    // decoder back in a usable state.
    auto next = recognise(*recognizer, buffers);

    auto cancelledEvents = delegate->eventsOf(cancelled);
    EXPECT_TRUE(textsOf(cancelledEvents, Event::Kind::finalResult).empty());
    // The last report of a cancelled task is its finish, and it is unsuccessful.
    EXPECT_FALSE(cancelledEvents.back().successfully);
    EXPECT_THAT(textsOf(delegate->eventsOf(next), Event::Kind::finalResult), ElementsAre("go forward ten meters"));
}

TEST_F(SpeechRecognizerTest, SilenceEndsWithoutAnyTranscript) {
    auto recognizer = makeRecognizer();
    // Three seconds of zero samples, 48000 in all.
    auto task = recognise(*recognizer, speech_audio::buffersOf(std::vector<std::int16_t>(3 * 16000), 16000, 1));
    auto events = delegate->eventsOf(task);
    // Silence brings neither a partial nor a final result, only an unsuccessful finish.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.front().kind, Event::Kind::finish);
    EXPECT_FALSE(events.front().successfully);
}

TEST_F(SpeechRecognizerTest, AGrammarReplacesTheLanguageModel) {
    ::setenv("QUIMBEL_SPEECH_GRAMMAR", (speech_audio::testData() / "goforward.gram").c_str(), 1);
    auto recognizer = makeRecognizer();
    ASSERT_TRUE(isAvailable(*recognizer));
    auto task = recognise(*recognizer, speech_audio::buffersOf(speech_audio::readRawSamples(speech_audio::goForward()),
                                                               16000, 1));
    EXPECT_THAT(textsOf(delegate->eventsOf(task), Event::Kind::finalResult), ElementsAre("go forward ten meters"));
}

// A model that cannot be loaded leaves the recognizer unavailable, never the process ended:
// its tasks end unsuccessfully at once.
TEST_F(SpeechRecognizerTest, AModelThatCannotBeLoadedMakesTheRecognizerUnavailable) {
    std::filesystem::create_directories(directory);
    // A grammar whose parenthesis is never closed, so it cannot be parsed.
    std::ofstream(directory / "broken.gram") << "#JSGF V1.0;\ngrammar broken;\npublic <move> = (go forward;\n";
    struct Case {
        const char* variable;
        std::filesystem::path file;
    };
    // A missing grammar, a broken grammar and a missing language model binary.
    for (const Case& broken : {Case{"QUIMBEL_SPEECH_GRAMMAR", directory / "missing.gram"},
                               Case{"QUIMBEL_SPEECH_GRAMMAR", directory / "broken.gram"},
                               Case{"QUIMBEL_SPEECH_LM", directory / "missing.lm.bin"}}) {
        SCOPED_TRACE(broken.file);
        ::setenv(broken.variable, broken.file.c_str(), 1);
        // Only messages from this case are looked at below.
        log.clear();
        auto recognizer = makeRecognizer();
        EXPECT_FALSE(isAvailable(*recognizer));
        // After the wait has answered, isAvailable reports the failure too.
        EXPECT_FALSE(recognizer->isAvailable());
        // A task with no audio at all still reports exactly one unsuccessful finish.
        auto events = delegate->eventsOf(recognise(*recognizer, {}));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_FALSE(events.front().successfully);
        EXPECT_THAT(log.messages("SpeechRecognizer"), Contains(HasSubstr("Speech recognition is not available")));
        ::unsetenv(broken.variable);
    }
}

// The model loads in the background, once, and passes from one recognizer to the next: making
// or dropping a recognizer never waits for it. Here the grammar comes through a pipe, so the
// model cannot load before the test writes it.
TEST_F(SpeechRecognizerTest, MakingOrDroppingARecognizerNeverWaitsForTheModel) {
    std::filesystem::create_directories(directory);
    const auto pipe = directory / "goforward.gram";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ::setenv("QUIMBEL_SPEECH_GRAMMAR", pipe.c_str(), 1);

    auto first = makeRecognizer();
    // While the model is still loading, the recognizer does not yet count as unavailable.
    EXPECT_TRUE(first->isAvailable()) << "not known to fail while it loads";
    // The drop runs on another thread, so a drop that waited for the model shows as a timeout
    // rather than a hung test.
    auto dropping = std::async(std::launch::async, [&] { first.reset(); });
    ASSERT_EQ(dropping.wait_for(10s), std::future_status::ready) << "dropping the recognizer waited for its model";

    auto second = makeRecognizer();
    auto available = availabilityOf(*second);
    // 200 ms with no answer shows the load has not finished while the pipe is unwritten.
    EXPECT_EQ(available.wait_for(200ms), std::future_status::timeout) << "the model cannot have loaded yet";
    // Opening the pipe for writing releases the blocked reader, which then gets the grammar's
    // contents.
    std::ofstream(pipe) << std::ifstream(speech_audio::testData() / "goforward.gram").rdbuf();
    ASSERT_EQ(available.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(available.get());

    auto samples = speech_audio::readRawSamples(speech_audio::goForward());
    auto task = recognise(*second, speech_audio::buffersOf(samples, 16000, 1));
    EXPECT_THAT(textsOf(delegate->eventsOf(task), Event::Kind::finalResult), ElementsAre("go forward ten meters"));
    // Dropping the last recognizer must leave the loaded decoder for the next one.
    second.reset();

    // The next recognizer gets the same decoder at once; the pipe is never read again.
    auto third = makeRecognizer();
    // If the model were loaded again, it would try to read the pipe, which no one writes any more,
    // and this would time out.
    EXPECT_TRUE(isAvailable(*third));
    task = recognise(*third, speech_audio::buffersOf(samples, 16000, 1));
    EXPECT_THAT(textsOf(delegate->eventsOf(task), Event::Kind::finalResult), ElementsAre("go forward ten meters"));
}

// A speaker who stops talking ends the utterance: about two seconds of silence after the
// speech bring the final transcript without the end of the audio. Measured in audio fed: the
// recording's speech ends at 2.4 s.
TEST_F(SpeechRecognizerTest, APauseAfterSpeechEndsTheRecognitionWithTheSamePartials) {
    ::setenv("QUIMBEL_SPEECH_GRAMMAR", (speech_audio::testData() / "goforward.gram").c_str(), 1);
    constexpr std::size_t kSpeechEnds = 16000 * 24 / 10;
    auto samples = speech_audio::readRawSamples(speech_audio::goForward());
    samples.resize(kSpeechEnds);
    auto silence = [](double seconds) {
        // Zero samples of the given length: 1.5 s is 24000 samples.
        return speech_audio::buffersOf(std::vector<std::int16_t>(static_cast<std::size_t>(seconds * 16000)), 16000, 1);
    };
    auto recognizer = makeRecognizer();

    // The speech alone, ended by the end of the audio.
    auto reference = delegate->eventsOf(recognise(*recognizer, speech_audio::buffersOf(samples, 16000, 1)));
    const auto partials = textsOf(reference, Event::Kind::hypothesis);
    ASSERT_FALSE(partials.empty());

    // 1.5 s of silence after the speech: not yet a pause that ends it.
    auto request = std::make_shared<SpeechAudioBufferRecognitionRequest>();
    auto task = recognizer->recognitionTask(request, delegate);
    for (const auto& buffer : speech_audio::buffersOf(samples, 16000, 1)) request->append(buffer);
    for (const auto& buffer : silence(1.5)) request->append(buffer);
    auto heard = [&] {
        auto texts = textsOf(delegate->eventsSoFar(task), Event::Kind::hypothesis);
        return !texts.empty() && texts.back() == partials.back();
    };
    // Polls until the last partial of the reference has arrived or 30 s have passed.
    for (auto deadline = std::chrono::steady_clock::now() + 30s; !heard() && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(500ms);  // the silence is decoded too
    // As many reports as partials means only hypotheses came, with neither a final result nor a
    // finish after 1.5 s of silence.
    EXPECT_EQ(delegate->eventsSoFar(task).size(), partials.size()) << "ended before the pause was long enough";

    // 1 s more, 2.5 s in all: the recognition ends by itself, with what the speech alone gave.
    for (const auto& buffer : silence(1.0)) request->append(buffer);
    auto events = delegate->eventsOf(task);
    // The pause must neither add nor change partials compared with the speech alone.
    EXPECT_EQ(textsOf(events, Event::Kind::hypothesis), partials);
    EXPECT_EQ(textsOf(events, Event::Kind::finalResult), textsOf(reference, Event::Kind::finalResult));
    EXPECT_TRUE(events.back().successfully);
}

}  // namespace
