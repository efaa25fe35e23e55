// Speech recognition as the translator uses it: recorded speech fed to the recognizer buffer by
// buffer, as the microphone tap feeds it.
//   first start, cold and warm: from making the speech recognizer the translator makes to its
//     start() returning (the microphone a lavfi source of silence), with the full English
//     model: first in the process, while the model loads, then again once it has loaded.
//   make and drop: making and dropping a speech recognizer, median and worst of 20 (the
//     model loaded); also the first one, which starts the model loading.
//   drop while listening: dropping the last reference to the translator's speech recognizer
//     while it listens (started, the microphone a lavfi source of silence), median and worst
//     of 20; the target is under 1 ms.
//   librivox: the word error rate over PocketSphinx's five recorded librivox sentences and
//     their transcription, with the full English model: a new recognizer for each sentence,
//     then one recognizer for all five; beside it the rate of the command-line decoder
//     (pocketsphinx_continuous, a decoder of its own for each sentence) over the same
//     sentences, run here. Recognizers borrow the process's decoder one after another, and its
//     running normalisation of the sound adapts from each sentence to the next, whichever
//     recognizer it serves. Also the real-time factor, by the clock and by the CPU time used.
//   grammar: the real-time factor with a JSGF grammar ("go forward ten meters").
//   partial latency: the sentences fed at the pace of a microphone (1024 frames every 64 ms);
//     the time from appending a buffer to the partial transcription it brings. The decoder
//     keeps up with the pace, so a partial reflects the last buffer appended before it.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "await.hpp"
#include "ostrev/human_recognizer.hpp"
#include "speech/speech_recognizer.hpp"
#include "speech_audio.hpp"
#include "sys/permissions.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBufferFrames = 1024;
constexpr auto kBufferDuration = std::chrono::microseconds(kBufferFrames * 1'000'000 / 16000);

std::vector<std::string> words(const std::string& text) {
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        if (word != "<s>" && word != "</s>") result.push_back(word);
    return result;
}

// Substitutions, insertions and deletions that turn `hypothesis` into `reference`.
std::size_t editDistance(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    std::vector<std::size_t> row(hypothesis.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= reference.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= hypothesis.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

struct Clip {
    std::string reference;
    std::filesystem::path wav;
    std::vector<std::int16_t> samples;
};

// The word error rate, in per cent, of transcripts against the clips' references.
double wordErrorRate(const std::vector<Clip>& clips, const std::vector<std::string>& transcripts) {
    std::size_t errors = 0;
    std::size_t referenceWords = 0;
    for (std::size_t i = 0; i < clips.size(); ++i) {
        auto reference = words(clips[i].reference);
        errors += editDistance(reference, words(transcripts.at(i)));
        referenceWords += reference.size();
    }
    return 100.0 * static_cast<double>(errors) / static_cast<double>(referenceWords);
}

// The librivox sentences with their transcriptions ("<s> words </s> (clip id)").
std::vector<Clip> librivoxClips() {
    std::ifstream transcription(speech_audio::testData() / "librivox" / "transcription");
    std::vector<Clip> clips;
    for (std::string line; std::getline(transcription, line);) {
        auto open = line.rfind('(');
        auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        std::string id = line.substr(open + 1, close - open - 1);
        auto wav = speech_audio::testData() / "librivox" / (id + ".wav");
        auto sound = speech_audio::readWav(wav);
        if (sound.sampleRate != 16000 || sound.channels != 1) throw std::runtime_error(id + " is not 16 kHz mono");
        clips.push_back({line.substr(0, open), wav, std::move(sound.samples)});
    }
    if (clips.empty()) throw std::runtime_error("no librivox sentences");
    return clips;
}

// Notes the reports of one task with the moments they arrived.
class Listener final : public speech::SpeechRecognitionTaskDelegate {
public:
    void speechRecognitionTaskDidHypothesizeTranscription(const std::shared_ptr<speech::SpeechRecognitionTask>&,
                                                          const speech::Transcription&) override {
        std::lock_guard lock(mutex_);
        partialTimes_.push_back(Clock::now());
    }
    void speechRecognitionTaskDidFinishRecognition(const std::shared_ptr<speech::SpeechRecognitionTask>&,
                                                   const speech::SpeechRecognitionResult& result) override {
        std::lock_guard lock(mutex_);
        transcript_ = result.bestTranscription.formattedString;
    }
    void speechRecognitionTaskDidFinishSuccessfully(const std::shared_ptr<speech::SpeechRecognitionTask>&,
                                                    bool) override {
        std::lock_guard lock(mutex_);
        finishedAt_ = Clock::now();
        finished_.notify_all();
    }

    // Waits for the finish; the final transcript ("" when there was none) and when it finished.
    std::pair<std::string, Clock::time_point> awaitFinish() {
        std::unique_lock lock(mutex_);
        if (!finished_.wait_for(lock, std::chrono::minutes(2), [this] { return finishedAt_.has_value(); }))
            throw std::runtime_error("the recognition did not finish");
        return {transcript_, *finishedAt_};
    }
    std::vector<Clock::time_point> partialTimes() {
        std::lock_guard lock(mutex_);
        return partialTimes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable finished_;
    std::string transcript_;
    std::optional<Clock::time_point> finishedAt_;
    std::vector<Clock::time_point> partialTimes_;
};

struct Recognised {
    std::string transcript;
    double seconds = 0;  // from the first buffer to the finish
    std::vector<Clock::time_point> appendTimes;
    std::vector<Clock::time_point> partialTimes;
};

// Feeds the samples buffer by buffer, as fast as possible or at the microphone's pace.
Recognised recognise(speech::SpeechRecognizer& recognizer, const std::vector<std::int16_t>& samples, bool paced) {
    auto listener = std::make_shared<Listener>();
    auto request = std::make_shared<speech::SpeechAudioBufferRecognitionRequest>();
    auto task = recognizer.recognitionTask(request, listener);
    Recognised recognised;
    const auto begin = Clock::now();
    auto due = begin;
    for (const auto& buffer : speech_audio::buffersOf(samples, 16000, 1, kBufferFrames)) {
        if (paced) {
            std::this_thread::sleep_until(due);
            due += kBufferDuration;
        }
        recognised.appendTimes.push_back(Clock::now());
        request->append(buffer);
    }
    request->endAudio();
    auto [transcript, finishedAt] = listener->awaitFinish();
    recognised.transcript = transcript;
    recognised.seconds = std::chrono::duration<double>(finishedAt - begin).count();
    recognised.partialTimes = listener->partialTimes();
    return recognised;
}

std::shared_ptr<speech::SpeechRecognizer> recognizerWith(const char* grammar) {
    if (grammar)
        ::setenv("QUIMBEL_SPEECH_GRAMMAR", grammar, 1);
    else
        ::unsetenv("QUIMBEL_SPEECH_GRAMMAR");
    ::unsetenv("QUIMBEL_SPEECH_LM");
    return speech::SpeechRecognizer::make(foundation::Locale::fromIdentifier("en_US"));
}

// The process's CPU time: while the samples are fed as fast as possible the feeding thread only
// waits, so this is the decoder's time, whatever else the machine runs.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double audioSeconds(const std::vector<std::int16_t>& samples) { return static_cast<double>(samples.size()) / 16000; }

// What a program writes on its standard output (run with an argument vector, no shell).
std::string outputOf(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments.front() + " failed (install it with scripts/setup)");
    return text;
}

// The command-line decoder's transcript of each clip, with the same full English model: its
// lines (one per stretch of speech it heard) joined.
std::vector<std::string> commandLineTranscripts(const std::vector<Clip>& clips) {
    const std::filesystem::path english = std::filesystem::path(QUIMBEL_POCKETSPHINX_MODELDIR) / "en-us";
    std::vector<std::string> transcripts;
    for (const auto& clip : clips) {
        std::string text = outputOf({"pocketsphinx_continuous", "-infile", clip.wav.string(), "-hmm",
                                     (english / "en-us").string(), "-lm", (english / "en-us.lm.bin").string(),
                                     "-dict", (english / "cmudict-en-us.dict").string(), "-logfn", "/dev/null"});
        std::replace(text.begin(), text.end(), '\n', ' ');
        transcripts.push_back(text);
    }
    return transcripts;
}

void librivox(benchmark::State& state) {
    auto clips = librivoxClips();
    for (auto _ : state) {
        std::vector<std::string> fresh;
        for (const auto& clip : clips) fresh.push_back(recognise(*recognizerWith(nullptr), clip.samples, false).transcript);

        std::vector<std::string> reused;
        double decoding = 0;
        double audio = 0;
        auto recognizer = recognizerWith(nullptr);
        const double cpuBefore = processCpuSeconds();
        for (const auto& clip : clips) {
            Recognised recognised = recognise(*recognizer, clip.samples, false);
            reused.push_back(recognised.transcript);
            decoding += recognised.seconds;
            audio += audioSeconds(clip.samples);
        }
        const double cpu = processCpuSeconds() - cpuBefore;

        state.counters["wer_fresh_recognizer_%"] = wordErrorRate(clips, fresh);
        state.counters["wer_reused_recognizer_%"] = wordErrorRate(clips, reused);
        state.counters["wer_command_line_%"] = wordErrorRate(clips, commandLineTranscripts(clips));
        state.counters["real_time_factor"] = decoding / audio;
        state.counters["cpu_real_time_factor"] = cpu / audio;
    }
}

double milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The translator's speech recognizer, granted everything, with a microphone of silence.
void prepareForStarts() {
    static const bool prepared = [] {
        ::setenv("QUIMBEL_MICROPHONE", "lavfi:anullsrc=r=16000:cl=mono", 1);
        ::unsetenv("QUIMBEL_SPEECH_GRAMMAR");
        ::unsetenv("QUIMBEL_SPEECH_LM");
        auto file = std::filesystem::temp_directory_path() / ("speech-bench-" + std::to_string(::getpid()) + ".plist");
        sys::PermissionStore::setShared(sys::PermissionStore(file, sys::PermissionPolicies(sys::PermissionPolicy::grant)));
        return true;
    }();
    (void)prepared;
}

// From making the recognizer to its start() returning.
double firstStartMilliseconds() {
    const auto begin = Clock::now();
    auto recognizer = ostrev::HumanRecognizer::make();
    awaitResult(recognizer->start(nullptr), std::chrono::minutes(2));
    const auto started = Clock::now();
    awaitResult(recognizer->deactivate());
    return milliseconds(started - begin);
}

// Runs first: the model is not loaded yet.
void firstStartCold(benchmark::State& state) {
    prepareForStarts();
    for (auto _ : state) state.counters["first_start_ms"] = firstStartMilliseconds();
}

void firstStartWarm(benchmark::State& state) {
    prepareForStarts();
    for (auto _ : state) state.counters["first_start_ms"] = firstStartMilliseconds();
}

void makeAndDrop(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<double> times;
        for (int round = 0; round < 20; ++round) {
            const auto begin = Clock::now();
            recognizerWith(nullptr).reset();
            times.push_back(milliseconds(Clock::now() - begin));
        }
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["worst_ms"] = times.back();
    }
}

void dropWhileListening(benchmark::State& state) {
    prepareForStarts();
    for (auto _ : state) {
        std::vector<double> times;
        for (int round = 0; round < 20; ++round) {
            auto recognizer = ostrev::HumanRecognizer::make();
            awaitResult(recognizer->start(nullptr), std::chrono::minutes(2));
            // The start's own hold on the recognizer ends just after it returns.
            while (recognizer.use_count() > 1) std::this_thread::yield();
            const auto begin = Clock::now();
            recognizer.reset();
            times.push_back(milliseconds(Clock::now() - begin));
        }
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["worst_ms"] = times.back();
    }
}

// With a model no recognizer has loaded yet (the grammar): the first one starts the load.
void makeAndDropWhileTheModelLoads(benchmark::State& state) {
    auto grammar = speech_audio::testData() / "goforward.gram";
    for (auto _ : state) {
        const auto begin = Clock::now();
        recognizerWith(grammar.c_str()).reset();
        state.counters["first_ms"] = milliseconds(Clock::now() - begin);
    }
    ::unsetenv("QUIMBEL_SPEECH_GRAMMAR");
}

void grammar(benchmark::State& state) {
    auto samples = speech_audio::readRawSamples(speech_audio::goForward());
    auto grammarFile = speech_audio::testData() / "goforward.gram";
    auto recognizer = recognizerWith(grammarFile.c_str());
    for (auto _ : state) {
        double decoding = 0;
        double audio = 0;
        const double cpuBefore = processCpuSeconds();
        for (int round = 0; round < 5; ++round) {
            Recognised recognised = recognise(*recognizer, samples, false);
            if (recognised.transcript != "go forward ten meters")
                state.SkipWithError(("recognised \"" + recognised.transcript + "\"").c_str());
            decoding += recognised.seconds;
            audio += audioSeconds(samples);
        }
        state.counters["real_time_factor"] = decoding / audio;
        state.counters["cpu_real_time_factor"] = (processCpuSeconds() - cpuBefore) / audio;
    }
}

void partialLatency(benchmark::State& state) {
    auto clips = librivoxClips();
    auto recognizer = recognizerWith(nullptr);
    for (auto _ : state) {
        std::vector<double> latencies;
        for (const auto& clip : clips) {
            Recognised recognised = recognise(*recognizer, clip.samples, true);
            for (auto partial : recognised.partialTimes) {
                auto appended = std::upper_bound(recognised.appendTimes.begin(), recognised.appendTimes.end(), partial);
                if (appended == recognised.appendTimes.begin()) continue;
                latencies.push_back(std::chrono::duration<double, std::milli>(partial - *std::prev(appended)).count());
            }
        }
        if (latencies.empty()) {
            state.SkipWithError("no partial transcriptions");
            break;
        }
        std::sort(latencies.begin(), latencies.end());
        auto at = [&](double share) {
            return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(share * latencies.size()))];
        };
        state.counters["median_ms"] = at(0.5);
        state.counters["p95_ms"] = at(0.95);
        state.counters["partials"] = static_cast<double>(latencies.size());
    }
}

}  // namespace

// In this order: the cold start comes first, before anything loads the full model.
BENCHMARK(firstStartCold)->Name("speech/first_start_cold_model")->Iterations(1)->UseRealTime();
BENCHMARK(firstStartWarm)->Name("speech/first_start_warm_model")->Iterations(1)->UseRealTime();
BENCHMARK(makeAndDrop)->Name("speech/make_and_drop_recognizer")->Iterations(1)->UseRealTime();
BENCHMARK(dropWhileListening)->Name("speech/drop_listening_recognizer")->Iterations(1)->UseRealTime();
BENCHMARK(makeAndDropWhileTheModelLoads)->Name("speech/make_and_drop_first_recognizer")->Iterations(1)->UseRealTime();
BENCHMARK(librivox)->Name("speech/librivox_full_model")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(grammar)->Name("speech/goforward_grammar")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(partialLatency)->Name("speech/partial_latency_paced")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
