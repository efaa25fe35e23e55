#pragma once

// Frame times of a screen: each frame runs `frame` (time moves on, the wheel turns…), brings the
// screen up to date and draws it at `scale` pixels per point on a phone-sized picture: all of it
// (argument 0: a full drawing, as after the window was uncovered) or what changed since the last
// frame (argument 1: as the window draws its frames). Reports the median and the 95th percentile
// in milliseconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "graphics/bitmap.hpp"
#include "graphics/canvas.hpp"
#include "ui/screen.hpp"

template <typename Frame>
void measureFrames(benchmark::State& state, ui::Screen& screen, double scale, Frame frame) {
    graphics::Bitmap bitmap(static_cast<int>(393 * scale), static_cast<int>(852 * scale));
    std::vector<double> milliseconds;
    const bool changesOnly = state.range(0) != 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        screen.update();
        graphics::Canvas canvas(bitmap);
        canvas.scale(scale, scale);
        if (changesOnly) {
            screen.drawChanges(canvas);
        } else {
            screen.draw(canvas);
        }
        benchmark::DoNotOptimize(bitmap.data());
        milliseconds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    if (milliseconds.empty()) return;
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    state.counters["p95_ms"] = milliseconds[std::min(milliseconds.size() - 1, milliseconds.size() * 95 / 100)];
}
