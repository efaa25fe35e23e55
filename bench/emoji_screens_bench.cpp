// Frame time of the sound board while it scrolls, at scale 2, as the window draws it: each frame
// turns the wheel over the grid (down through the whole catalogue and back), brings the screen
// up to date (lazy rows come and go) and draws all of it, the grid's shadow included.
// Reported: the median and the 95th percentile of the frame times; the target median is under
// 8 ms on one core (run under `taskset -c 0`).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "analytics/analytics.hpp"
#include "emoji/emoji_list_view.hpp"
#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "registry/registry.hpp"
#include "ui/screen.hpp"

namespace {

constexpr double scale = 2;
constexpr double wheelStep = 8;
constexpr int framesPerSweep = 90;

class SilentAnalytics final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent&) override {}
};

void BM_SoundBoardScrollFrame(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    foundation::Localization::setUp();
    common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
    const auto board = ui::View(quimbel::EmojiListView(ui::Binding<quimbel::Overlays>::constant({}), nullptr))
                           .ignoresSafeArea();
    ui::Screen screen{board};
    screen.update();

    graphics::Bitmap bitmap(static_cast<int>(393 * scale), static_cast<int>(852 * scale));
    const ui::Point overGrid{393 / 2.0, 852 / 2.0};
    std::vector<double> milliseconds;
    int frame = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool down = (frame++ / framesPerSweep) % 2 == 0;
        screen.scrollWheel(overGrid, 0, down ? wheelStep : -wheelStep);
        screen.update();
        graphics::Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        screen.draw(canvas);
        benchmark::DoNotOptimize(bitmap.data());
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) return;
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
}

}  // namespace

BENCHMARK(BM_SoundBoardScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(720);
