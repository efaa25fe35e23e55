// How soon the result movie shows and sounds once the advanced translation is `ready`: the
// real screen over the real model and devices (a 1280 × 720 lavfi camera, PocketSphinx's
// recorded "go forward ten meters" for the microphone, recognised through a grammar, the
// result movies composed with x265's ultrafast preset) runs human-mode translations to their
// result. Frames are made at 60 per second as the window makes them (the main actor's queue, an
// update, and what changed since the last drawing, at scale 2). Measured from the moment the
// state becomes `ready`:
// - picture_ms: to the end of the first frame that drew the result pane with a movie picture;
// - sound_ms: to the first buffer with sound that the output hands to the device (SDL's disk
//   driver writing to /dev/null at the device's pace, unless SDL_AUDIODRIVER names another).
// Ten translations; reported are the medians and the largest values, and the share of them whose
// very first frame after `ready` drew the picture.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <unistd.h>

#include "analytics/analytics.hpp"
#include "app_stand_ins.hpp"
#include "app/app_access.hpp"
#include "app/device_volume.hpp"
#include "concurrency/main_actor.hpp"
#include "config/config.hpp"
#include "config/default_config.hpp"
#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "media/audio_output.hpp"
#include "registry/registry.hpp"
#include "speech_audio.hpp"
#include "translator/advanced_translation_view.hpp"
#include "ui/screen.hpp"

namespace {

using bench::FixedVolume;
using bench::SilentAnalytics;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quimbel::AdvancedTranslation;
using Case = quimbel::AdvancedTranslationState::Case;

constexpr double scale = 2;
constexpr auto framePeriod = std::chrono::microseconds(16667);
constexpr int translations = 10;

// Every key unknown: the wording gate stays open.
class EmptyConfig final : public common::Config {
public:
    std::unique_ptr<const common::ConfigValue> operator[](std::string_view) const override {
        return common::makeConfigValue(clients::RemoteConfigValue());
    }
};

// The moment the output first hands over sound after it was armed.
class FirstSound {
public:
    FirstSound() {
        media::AudioOutput::shared().installTap([this](const float* samples, std::size_t frameCount) {
            if (!armed_.load()) return;
            for (std::size_t i = 0; i < frameCount * media::AudioOutput::channelCount; ++i) {
                if (std::abs(samples[i]) > 1e-4f) {
                    heardAt_.store(Clock::now().time_since_epoch().count());
                    armed_.store(false);
                    return;
                }
            }
        });
    }
    ~FirstSound() { media::AudioOutput::shared().removeTap(); }

    void arm() {
        heardAt_.store(0);
        armed_.store(true);
    }
    bool heard() const { return heardAt_.load() != 0; }
    Clock::time_point heardAt() const { return Clock::time_point(Clock::duration(heardAt_.load())); }

private:
    std::atomic<bool> armed_{false};
    std::atomic<Clock::rep> heardAt_{0};
};

// A private data folder, the devices, the services and the screen over its model.
struct Setting {
    fs::path folder;
    std::shared_ptr<AdvancedTranslation> model;
    std::unique_ptr<ui::Screen> screen;
    graphics::Bitmap bitmap{static_cast<int>(393 * scale), static_cast<int>(852 * scale)};
    // Whether the latest frame drew anything.
    bool lastFrameDrew = false;

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "quimbel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder = pattern;
        fs::create_directories(folder / "home");
        // The sentence, then the pause that ends the utterance.
        auto samples = speech_audio::readRawSamples(speech_audio::goForward());
        samples.insert(samples.end(), 16000, 0);
        speech_audio::writeWav(folder / "speech.wav", samples, 16000, 1);
        std::ofstream(folder / "sentence.gram")
            << "#JSGF V1.0;\ngrammar sentence;\npublic <sentence> = go forward ten meters;\n";

        setenv("QUIMBEL_HOME", (folder / "home").c_str(), 1);
        setenv("QUIMBEL_PERMISSIONS", "grant", 1);
        setenv("QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        setenv("QUIMBEL_MICROPHONE", ("file:" + (folder / "speech.wav").string()).c_str(), 1);
        setenv("QUIMBEL_SPEECH_GRAMMAR", (folder / "sentence.gram").c_str(), 1);
        setenv("QUIMBEL_HEVC_PRESET", "ultrafast", 1);
        setenv("SDL_AUDIODRIVER", "disk", 0);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
        foundation::Localization::setUp();
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
        common::sharedRegistry().registerService<quimbel::DeviceVolume>(std::make_shared<FixedVolume>());
        common::sharedRegistry().registerService<common::Config>(std::make_shared<EmptyConfig>());
        common::sharedRegistry().registerService<quimbel::AppAccess>(quimbel::AppAccess{});

        auto view = quimbel::AdvancedTranslationView(ui::Binding<quimbel::Overlays>::constant({}), [this] {
            model = AdvancedTranslation::make();
            return model;
        });
        screen = std::make_unique<ui::Screen>(ui::View(view).ignoresSafeArea());
        screen->update();
        model->toggleCamera();
        if (!drawUntil([&] { return model->captureSession()->isRunning() && !model->captureSession()->inputs().empty(); }))
            throw std::runtime_error("the camera did not start");
    }
    ~Setting() {
        model->cancel();
        model->pause();
        model->stopCaptureSession();
        concurrency::MainActor::shared().runUntil([&] { return !model->captureSession()->isRunning(); },
                                                  std::chrono::seconds(30));
        screen.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // One frame as the window makes it: the main actor's queue, an update, and, when a drawing
    // is due, what changed since the last one.
    void drawFrame() {
        concurrency::MainActor::shared().runUntilIdle();
        screen->update();
        const auto due = screen->nextFrameTime();
        lastFrameDrew = false;
        if (!due || *due > screen->now()) return;
        graphics::Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        lastFrameDrew = !screen->drawChanges(canvas).empty();
    }

    // Draws frames at 60 per second until `done` holds after one; false after two minutes.
    bool drawUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + std::chrono::minutes(2);
        auto next = Clock::now();
        while (Clock::now() < deadline) {
            std::this_thread::sleep_until(next);
            next += framePeriod;
            drawFrame();
            if (done()) return true;
        }
        return false;
    }

    // Whether the latest frame showed the result movie's picture: it drew, the video view is in
    // place and the player has a picture for it.
    bool panePictureShown() const {
        if (!lastFrameDrew || !screen->root().findID("result")) return false;
        const auto frames = model->player()->frameSource();
        return frames && frames->currentFrame() != nullptr;
    }
};

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_ReadyToFirstPictureAndSound(benchmark::State& state) {
    auto setting = std::make_unique<Setting>();
    FirstSound firstSound;
    std::vector<double> pictures;
    std::vector<double> sounds;
    int pictureInFirstFrame = 0;
    for (auto _ : state) {
        auto& model = *setting->model;
        Clock::time_point readyAt{};
        auto watch = model.state().publisher().sink([&](const quimbel::AdvancedTranslationState& current) {
            if (!current.is(Case::ready) || readyAt != Clock::time_point{}) return;
            readyAt = Clock::now();
            firstSound.arm();
        });
        model.start();
        if (!setting->drawUntil([&] { return model.state()->is(Case::ready) || model.state()->is(Case::error); }) ||
            !model.state()->is(Case::ready))
            throw std::runtime_error("the translation did not get ready");

        // The frame that made `ready` visible may have drawn the picture already.
        Clock::time_point pictureAt{};
        if (setting->panePictureShown()) {
            pictureAt = Clock::now();
            ++pictureInFirstFrame;
        }
        setting->drawUntil([&] {
            if (pictureAt == Clock::time_point{} && setting->panePictureShown()) pictureAt = Clock::now();
            return pictureAt != Clock::time_point{} && firstSound.heard();
        });
        if (pictureAt == Clock::time_point{}) throw std::runtime_error("the result did not show");
        if (!firstSound.heard()) throw std::runtime_error("the result did not sound");
        pictures.push_back(millisecondsBetween(readyAt, pictureAt));
        sounds.push_back(millisecondsBetween(readyAt, firstSound.heardAt()));
        state.SetIterationTime(std::max(pictures.back(), sounds.back()) / 1e3);

        // Back to idle for the next translation.
        model.pause();
        bool reset = false;
        asio::co_spawn(concurrency::MainActor::shared().executor(), model.reset(),
                       [&](std::exception_ptr) { reset = true; });
        setting->drawUntil([&] { return reset; });
    }
    auto report = [&](const char* name, std::vector<double> values) {
        std::sort(values.begin(), values.end());
        if (values.empty()) return;
        const std::size_t middle = values.size() / 2;
        const double median = values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
        state.counters[std::string(name) + "_median_ms"] = median;
        state.counters[std::string(name) + "_max_ms"] = values.back();
    };
    report("picture", pictures);
    report("sound", sounds);
    if (!pictures.empty()) state.counters["picture_in_first_frame"] = double(pictureInFirstFrame) / pictures.size();
    setting.reset();
}

}  // namespace

BENCHMARK(BM_ReadyToFirstPictureAndSound)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(translations);
