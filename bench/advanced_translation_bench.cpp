// The advanced translation's wait for its result: from the final transcript of a 10-second
// 1280 × 720 human-mode translation (a lavfi camera, PocketSphinx's recorded "go forward ten
// meters" said three times for the microphone) to `ready` with the first picture of the result
// movie decoded. The model's own time is the benchmark's (manual) time; compose_alone_s is the
// two compose calls alone, at once on one composer, on the same recording, subtitles and sounds
// right after, in the same run, and ratio the first over the second. Five repetitions: compare
// the medians.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <unistd.h>

#include "analytics/analytics.hpp"
#include "app_stand_ins.hpp"
#include "app/device_volume.hpp"
#include "calvane/movie_composer.hpp"
#include "concurrency/main_actor.hpp"
#include "foundation/bundle.hpp"
#include "graphics/image.hpp"
#include "registry/registry.hpp"
#include "speech_audio.hpp"
#include "translator/advanced_translation.hpp"
#include "translator/translator_resources.hpp"

namespace {

using bench::SilentAnalytics;
using bench::FixedVolume;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quimbel::AdvancedTranslation;
using Case = quimbel::AdvancedTranslationState::Case;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

bool runMainUntil(const std::function<bool()>& done) {
    return concurrency::MainActor::shared().runUntil(done, std::chrono::seconds(120));
}

// A private data folder, the devices and the services, made once.
struct Setting {
    fs::path folder;

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "quimbel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder = pattern;
        fs::create_directories(folder / "home");
        // The sentence three times, 0.6 s apart: about eight seconds of speech, then the pause
        // that ends the utterance.
        const auto sentence = speech_audio::readRawSamples(speech_audio::goForward());
        std::vector<std::int16_t> samples;
        for (int time = 0; time < 3; ++time) {
            samples.insert(samples.end(), sentence.begin(), sentence.end());
            samples.insert(samples.end(), 16000 * 6 / 10, 0);
        }
        speech_audio::writeWav(folder / "speech.wav", samples, 16000, 1);

        setenv("QUIMBEL_HOME", (folder / "home").c_str(), 1);
        setenv("QUIMBEL_PERMISSIONS", "grant", 1);
        setenv("QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        setenv("QUIMBEL_MICROPHONE", ("file:" + (folder / "speech.wav").string()).c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
        common::sharedRegistry().registerService<quimbel::DeviceVolume>(std::make_shared<FixedVolume>());
    }
    ~Setting() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path document(const std::string& name) const { return folder / "home" / "Documents" / name; }
};

// The two compose calls of the result alone, at once on one composer; their time in seconds.
double composeAlone(const Setting& setting, const AdvancedTranslation& model, const std::string& phrase) {
    std::vector<std::string> words;
    for (std::size_t start = 0, end; start <= phrase.size(); start = end + 1) {
        end = std::min(phrase.find(' ', start), phrase.size());
        words.push_back(phrase.substr(start, end - start));
    }
    std::vector<std::string> sounds;
    for (const auto& hit : quimbel::loadEmojiRegistry().search(words)) sounds.push_back(hit.asset.audio);
    const auto hero = graphics::Image::fromFile(fs::path(QUIMBEL_BENCH_RESOURCES) / "movie_hero_human.png");
    const auto watermark = graphics::Image::fromFile(fs::path(QUIMBEL_BENCH_RESOURCES) / "movie_watermark.png");
    const auto recording = foundation::URL::fileURL(setting.document("recording.mov"));
    for (const char* name : {"alone-ui.mov", "alone-share.mov"}) fs::remove(setting.document(name));

    const auto begin = Clock::now();
    auto composer = std::make_shared<calvane::MovieComposer>();
    auto plain = asio::co_spawn(concurrency::sharedPool(),
                                composer->compose(recording, model.subtitles(), model.sizes(), sounds, hero,
                                                  std::nullopt, "alone-ui.mov"),
                                asio::use_future);
    auto marked = asio::co_spawn(concurrency::sharedPool(),
                                 composer->compose(recording, model.subtitles(), model.sizes(), sounds, hero,
                                                   watermark, "alone-share.mov"),
                                 asio::use_future);
    plain.get();
    marked.get();
    return secondsBetween(begin, Clock::now());
}

void FinalTranscriptToReady(benchmark::State& state) {
    static Setting setting;
    for (auto _ : state) {
        auto model = AdvancedTranslation::make();
        model->startCaptureSession();
        model->toggleCamera();
        if (!runMainUntil([&] { return model->captureSession()->isRunning() && !model->captureSession()->inputs().empty(); }))
            throw std::runtime_error("the camera did not start");

        // The final transcript arrives at the model, which stops and enters processing at once.
        Clock::time_point finalAt{};
        auto watch = model->state().publisher().sink([&](const quimbel::AdvancedTranslationState& current) {
            if (current.is(Case::processing)) finalAt = Clock::now();
        });
        model->start();
        auto ready = [&] {
            if (!model->state()->is(Case::ready)) return false;
            const auto frames = model->player()->frameSource();
            return frames && frames->currentFrame() != nullptr;
        };
        if (!runMainUntil([&] { return ready() || model->state()->is(Case::error); }) || !ready())
            throw std::runtime_error("the translation did not get ready");
        const double waited = secondsBetween(finalAt, Clock::now());
        state.SetIterationTime(waited);

        model->pause();
        const std::string phrase = model->state()->result()->phrase;
        const double alone = composeAlone(setting, *model, phrase);
        state.counters["compose_alone_s"] = alone;
        state.counters["ratio"] = waited / alone;

        auto resetting = model->reset();
        bool done = false;
        asio::co_spawn(concurrency::MainActor::shared().executor(), std::move(resetting),
                       [&](std::exception_ptr) { done = true; });
        runMainUntil([&] { return done; });
        model->stopCaptureSession();
        runMainUntil([&] { return !model->captureSession()->isRunning(); });
    }
}

}  // namespace

BENCHMARK(FinalTranscriptToReady)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1)->Repetitions(5);
