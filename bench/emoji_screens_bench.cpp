// Frame time of the sound board while it scrolls, at scale 2: each frame turns the wheel over the
// grid (down through the whole catalogue and back), brings the screen up to date (lazy rows come and
// go) and draws all of it, the grid's shadow included (argument 0), or what changed since the last
// frame (argument 1, as the window draws its frames).
// Reported: the median and the 95th percentile of the frame times; the target median is under
// 8 ms on one core (run under `taskset -c 0`).
#include <benchmark/benchmark.h>

#include <memory>

#include "analytics/analytics.hpp"
#include "app_stand_ins.hpp"
#include "emoji/emoji_list_view.hpp"
#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "frame_timing.hpp"
#include "registry/registry.hpp"
#include "ui/screen.hpp"

namespace {

using bench::SilentAnalytics;

constexpr double scale = 2;
constexpr double wheelStep = 8;
constexpr int framesPerSweep = 90;

void BM_SoundBoardScrollFrame(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    foundation::Localization::setUp();
    common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
    const auto board = ui::View(quimbel::EmojiListView(ui::Binding<quimbel::Overlays>::constant({}), nullptr))
                           .ignoresSafeArea();
    ui::Screen screen{board};
    screen.update();

    const ui::Point overGrid{393 / 2.0, 852 / 2.0};
    int frame = 0;
    measureFrames(state, screen, scale, [&] {
        const bool down = (frame++ / framesPerSweep) % 2 == 0;
        screen.scrollWheel(overGrid, 0, down ? wheelStep : -wheelStep);
    });
}

}  // namespace

BENCHMARK(BM_SoundBoardScrollFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(720);
