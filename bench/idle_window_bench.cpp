// Processor time of the window at rest: the real window loop shows a screen for 10 s with nothing
// touched, on a private X server (Xvfb) unless IDLE_BENCH_DISPLAY names one. The screens: the
// advanced translator (camera off; the microphone button pulses), the sound board and the player
// screen of one sound (not playing), each at scale 1 and 2. After 2 s for the screen to settle,
// reported: the process's processor time as a share of one core (`core_percent`), the X server's
// share (`server_percent`, when the bench started the server) and the frames drawn per second.
// Targets: the translator at scale 2 under 8 % of one core, a still screen under 1 %.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "app/app_access.hpp"
#include "app/device_volume.hpp"
#include "app_stand_ins.hpp"
#include "concurrency/main_actor.hpp"
#include "config/config.hpp"
#include "config/default_config.hpp"
#include "emoji/emoji_list_view.hpp"
#include "emoji/emoji_player.hpp"
#include "emoji/emoji_player_view.hpp"
#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "registry/registry.hpp"
#include "translator/advanced_translation_view.hpp"
#include "ui/navigation.hpp"
#include "ui/window.hpp"
#include "virtual_display.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto settleTime = 2s;
constexpr auto measuredTime = 10s;

// Every key unknown: the wording gate stays open.
class EmptyConfig final : public common::Config {
public:
    std::unique_ptr<const common::ConfigValue> operator[](std::string_view) const override {
        return common::makeConfigValue(clients::RemoteConfigValue());
    }
};

// Processor time (user and system) of the whole process so far.
std::chrono::duration<double> processTime() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return std::chrono::duration<double>(seconds(usage.ru_utime) + seconds(usage.ru_stime));
}

// Processor time of another process (the X server), from /proc/PID/stat; zero when unknown.
std::chrono::duration<double> processTime(pid_t pid) {
    if (pid <= 0) return {};
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int index = 3; index < 14 && fields >> field; ++index) {
    }
    long user = 0, system = 0;
    fields >> user >> system;
    return std::chrono::duration<double>(static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

// The display, the data folder and the services, made once for every case.
struct Setting {
    std::unique_ptr<ui::testing::VirtualDisplay> display;
    fs::path folder;

    Setting() {
        if (const char* named = std::getenv("IDLE_BENCH_DISPLAY"); named && *named) {
            ::setenv("DISPLAY", named, 1);
        } else {
            display = std::make_unique<ui::testing::VirtualDisplay>("1000x1800");
            if (display->name().empty()) throw std::runtime_error("no X server (Xvfb) to open the window on");
            ::setenv("DISPLAY", display->name().c_str(), 1);
        }
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        std::string pattern = (fs::temp_directory_path() / "quimbel-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder");
        folder = pattern;
        fs::create_directories(folder / "home");
        ::setenv("QUIMBEL_HOME", (folder / "home").c_str(), 1);
        ::setenv("QUIMBEL_PERMISSIONS", "grant", 1);
        ::setenv("QUIMBEL_CAMERA_FRONT", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        ::setenv("QUIMBEL_CAMERA_BACK", "lavfi:testsrc2=size=1280x720:rate=30", 1);
        ::setenv("QUIMBEL_MICROPHONE", "lavfi:sine=frequency=440:sample_rate=16000", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
        foundation::Localization::setUp();
        common::sharedRegistry().registerService<common::Analytics>(std::make_shared<bench::SilentAnalytics>());
        common::sharedRegistry().registerService<quimbel::DeviceVolume>(std::make_shared<bench::FixedVolume>());
        common::sharedRegistry().registerService<common::Config>(std::make_shared<EmptyConfig>());
        common::sharedRegistry().registerService<quimbel::AppAccess>(quimbel::AppAccess{});
    }
    ~Setting() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    pid_t serverProcess() const { return display ? display->pid() : -1; }
};

Setting& setting() {
    static Setting made;
    return made;
}

// Shows `root` in a window at the scale of the case's argument, lets it settle, then turns the
// window's loop with nothing touched and reports what it cost.
void measureAtRest(benchmark::State& state, const std::function<ui::View()>& root) {
    auto& shared = setting();
    ui::WindowOptions options;
    options.scale = static_cast<double>(state.range(0));
    ui::Window window(root(), options);
    auto turnFor = [&](Clock::duration length) {
        const auto end = Clock::now() + length;
        while (Clock::now() < end && window.runOnce()) {
        }
    };
    for (auto _ : state) {
        turnFor(settleTime);
        const auto framesBefore = window.frameCount();
        const auto ownBefore = processTime();
        const auto serverBefore = processTime(shared.serverProcess());
        const auto start = Clock::now();
        turnFor(measuredTime);
        const std::chrono::duration<double> passed = Clock::now() - start;
        state.SetIterationTime(passed.count());
        state.counters["core_percent"] = 100 * (processTime() - ownBefore) / passed;
        if (shared.serverProcess() > 0) {
            state.counters["server_percent"] = 100 * (processTime(shared.serverProcess()) - serverBefore) / passed;
        }
        state.counters["frames_per_s"] = static_cast<double>(window.frameCount() - framesBefore) / passed.count();
    }
}

void BM_IdleTranslator(benchmark::State& state) {
    setting();
    std::shared_ptr<quimbel::AdvancedTranslation> model;
    measureAtRest(state, [&] {
        auto view = quimbel::AdvancedTranslationView(ui::Binding<quimbel::Overlays>::constant({}), [&model] {
            model = quimbel::AdvancedTranslation::make();
            return model;
        });
        return ui::View(view).ignoresSafeArea();
    });
    if (model) model->stopCaptureSession();
    concurrency::MainActor::shared().runUntil([&] { return !model || !model->captureSession()->isRunning(); }, 10s);
}

void BM_IdleSoundBoard(benchmark::State& state) {
    setting();
    measureAtRest(state, [] {
        return ui::View(quimbel::EmojiListView(ui::Binding<quimbel::Overlays>::constant({}), nullptr)).ignoresSafeArea();
    });
}

void BM_IdlePlayer(benchmark::State& state) {
    setting();
    quimbel::Emoji happy;
    happy.name = "Happy";
    happy.icon = "happy";
    happy.audio = "meow_happy.wav";
    auto player = std::make_shared<quimbel::EmojiPlayer>(happy);
    measureAtRest(state, [&] {
        return ui::NavigationStack(ui::View(quimbel::EmojiPlayerView(player, [] {})).ignoresSafeArea());
    });
}

}  // namespace

BENCHMARK(BM_IdleTranslator)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleSoundBoard)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdlePlayer)->Arg(1)->Arg(2)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
