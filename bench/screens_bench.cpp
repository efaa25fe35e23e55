// Frame times of the first screens at scale 2: the splash with its four Lottie views animating
// (time moves on by a 60 Hz frame each time), and the info popup with a long text scrolled a little
// each frame. Each frame brings the screen up to date and draws all of it (argument 0) or what
// changed since the last frame (argument 1, as the window draws its frames).
// Reported: the median and the 95th percentile of the frame times; the target median is under
// 8 ms on one core (run under `taskset -c 0`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "concurrency/clock.hpp"
#include "frame_timing.hpp"
#include "foundation/bundle.hpp"
#include "foundation/locale.hpp"
#include "shell/app_intro_view.hpp"
#include "ui/screen.hpp"
#include "views/text_popup_view.hpp"

namespace {

constexpr double scale = 2;
constexpr auto frameInterval = std::chrono::microseconds(16667);

const char* const longText =
    "Hold the button and talk to your cat. Quimbel listens, thinks it over and answers in your cat's own "
    "language: a happy trill, a curious mrrow or a sleepy meow. Switch the direction to hear what your cat "
    "has to say to you. Quimbel is made for fun: it does not really understand cats, but your cat may still "
    "enjoy the conversation. Keep the phone close, speak clearly and give your cat a moment to answer. If "
    "nothing happens, try again in a quieter room, or come closer and call your cat by its name first.";

void BM_SplashFrame(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    auto clock = std::make_shared<concurrency::VirtualClock>();
    concurrency::Clock::setShared(clock);
    {
        ui::Screen screen{quimbel::AppIntroView()};
        screen.update();
        measureFrames(state, screen, scale, [&] { clock->advance(frameInterval); });
    }
    concurrency::Clock::setShared(nullptr);
}

void BM_TextPopupFrame(benchmark::State& state) {
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    foundation::Localization::setUp();
    ui::Screen screen{quimbel::TextPopupView{longText, [] {}}};
    screen.update();
    // Up and down through the text, a few points a frame, over the middle of the scrolling area.
    const ui::Point area{393 / 2.0, 852 / 2.0};
    int step = 0;
    measureFrames(state, screen, scale, [&] {
        screen.scrollWheel(area, 0, (step++ / 40) % 2 == 0 ? 4 : -4);
    });
}

}  // namespace

BENCHMARK(BM_SplashFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_TextPopupFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(600);
