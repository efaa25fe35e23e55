// Frame time of the advanced translation screen at scale 2, as the window draws it, with the
// real model and devices: while it records (pet mode, the camera on with a 1280 × 720 lavfi
// picture, the waveform looping, the progress arc moving) and while the result movie plays.
// Each frame runs the main actor's queue (the model's updates, the camera's and the player's
// pictures), brings the screen up to date and draws all of it (argument 0) or what changed since
// the last frame (argument 1, as the window draws its frames); frames are paced at 60 per second,
// the wait left out of the time. Reported: the median and the 95th percentile of the
// frame times; the target median is under 8 ms on one core (run under `taskset -c 0`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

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
#include "registry/registry.hpp"
#include "translator/advanced_translation_view.hpp"
#include "ui/screen.hpp"

namespace {

using bench::SilentAnalytics;
using bench::FixedVolume;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using quimbel::AdvancedTranslation;
using Case = quimbel::AdvancedTranslationState::Case;

constexpr double scale = 2;
constexpr auto framePeriod = std::chrono::microseconds(16667);

// Every key unknown: the wording gate stays open.
class EmptyConfig final : public common::Config {
public:
    std::unique_ptr<const common::ConfigValue> operator[](std::string_view) const override {
        return common::makeConfigValue(clients::RemoteConfigValue());
    }
};

bool runMainUntil(const std::function<bool()>& done) {
    return concurrency::MainActor::shared().runUntil(done, std::chrono::seconds(120));
}

// A private data folder, the devices, the services and the screen over its model, made once.
struct Setting {
    fs::path folder;
    std::shared_ptr<AdvancedTranslation> model;
    std::unique_ptr<ui::Screen> screen;

    Setting() {
        std::string pattern = (fs::temp_directory_path() / "quimbel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder = pattern;
        fs::create_directories(folder / "home");
        setenv("QUIMBEL_HOME", (folder / "home").c_str(), 1);
        setenv("QUIMBEL_PERMISSIONS", "grant", 1);
        setenv("QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        setenv("QUIMBEL_CAMERA_BACK", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        setenv("QUIMBEL_MICROPHONE", "lavfi:sine=frequency=440:sample_rate=16000", 1);
        setenv("QUIMBEL_HEVC_PRESET", "ultrafast", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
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
        model->setMode(quimbel::TranslationMode::pet);
        model->toggleCamera();
        if (!runMainUntil([&] { return model->captureSession()->isRunning() && !model->captureSession()->inputs().empty(); }))
            throw std::runtime_error("the camera did not start");
    }
    ~Setting() {
        model->cancel();
        model->pause();
        model->stopCaptureSession();
        runMainUntil([&] { return !model->captureSession()->isRunning(); });
        screen.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // Draws frames at 60 per second until the benchmark has its iterations; `frame` runs before
    // each one, untimed.
    void measure(benchmark::State& state, const std::function<void()>& beforeFrame) {
        graphics::Bitmap bitmap(static_cast<int>(393 * scale), static_cast<int>(852 * scale));
        const bool changesOnly = state.range(0) != 0;
        std::vector<double> milliseconds;
        auto next = Clock::now();
        for (auto _ : state) {
            std::this_thread::sleep_until(next);
            next += framePeriod;
            beforeFrame();
            const auto start = Clock::now();
            concurrency::MainActor::shared().runUntilIdle();
            screen->update();
            graphics::Canvas canvas(bitmap);
            canvas.scale(scale, scale);
            if (changesOnly) {
                screen->drawChanges(canvas);
            } else {
                screen->draw(canvas);
            }
            benchmark::DoNotOptimize(bitmap.data());
            milliseconds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::sort(milliseconds.begin(), milliseconds.end());
        if (milliseconds.empty()) return;
        state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
        state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
    }
};

// Made by the first benchmark and ended by the last one, before the process-wide audio output
// goes at exit.
std::unique_ptr<Setting>& settingSlot() {
    static std::unique_ptr<Setting> made;
    return made;
}
Setting& setting() {
    auto& made = settingSlot();
    if (!made) made = std::make_unique<Setting>();
    return *made;
}

void BM_TranslatorScreenRecordingFrame(benchmark::State& state) {
    auto& shared = setting();
    shared.model->start();
    if (!runMainUntil([&] { return shared.model->isRecording().get(); })) throw std::runtime_error("no recording");
    shared.measure(state, [] {});
}

void BM_TranslatorScreenPlaybackFrame(benchmark::State& state) {
    auto& shared = setting();
    if (shared.model->state()->is(Case::recording)) shared.model->stopPressed();
    if (!runMainUntil([&] { return shared.model->state()->is(Case::ready) && shared.model->isPlaying().get(); }))
        throw std::runtime_error("no result");
    shared.measure(state, [&] {
        // The result is a few seconds long: it starts again when it ends.
        if (!shared.model->isPlaying().get()) shared.model->play();
    });
    if (state.range(0) != 0) settingSlot().reset();
}

}  // namespace

// Recording for 6 s, then the result of that recording for 6 s.
// The last case ends the setting.
BENCHMARK(BM_TranslatorScreenRecordingFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(360);
BENCHMARK(BM_TranslatorScreenPlaybackFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(360);
