// From a tap on the player screen's hero (EmojiPlayer::play(), its sound prepared when the
// player was made) to the first sample that is not silent handed to the audio device, through
// SDL's disk driver writing to /dev/null at the device's pace.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "analytics/analytics.hpp"
#include "app_stand_ins.hpp"
#include "app/device_volume.hpp"
#include "emoji/emoji_player.hpp"
#include "foundation/bundle.hpp"
#include "media/audio_output.hpp"
#include "registry/registry.hpp"

namespace {

using bench::SilentAnalytics;
using bench::FixedVolume;

using Clock = std::chrono::steady_clock;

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
    // Waits for the sound; its time.
    Clock::time_point wait() const {
        while (heardAt_.load() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return Clock::time_point(Clock::duration(heardAt_.load()));
    }

private:
    std::atomic<bool> armed_{false};
    std::atomic<Clock::rep> heardAt_{0};
};

void BM_EmojiPlayFirstSound(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    foundation::Bundle::setMain(QUIMBEL_BENCH_RESOURCES);
    common::sharedRegistry().registerService<common::Analytics>(std::make_shared<SilentAnalytics>());
    common::sharedRegistry().registerService<quimbel::DeviceVolume>(std::make_shared<FixedVolume>());

    quimbel::Emoji happy;
    happy.name = "Happy";
    happy.audio = "meow_happy.wav";
    FirstSound firstSound;
    std::vector<double> latencies;
    for (auto _ : state) {
        // A new player for each tap, as the player screen gets one; the device runs meanwhile.
        auto player = std::make_shared<quimbel::EmojiPlayer>(happy);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        firstSound.arm();
        const auto tapped = Clock::now();
        player->play();
        const auto heard = firstSound.wait();
        const double seconds = std::chrono::duration<double>(heard - tapped).count();
        latencies.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double fraction) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(fraction * latencies.size()))] * 1e3;
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["max_ms"] = latencies.back() * 1e3;
}
BENCHMARK(BM_EmojiPlayFirstSound)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
