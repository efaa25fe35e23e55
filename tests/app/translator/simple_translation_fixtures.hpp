#pragma once

// What the basic workflow's tests share: a bundle with a small catalogue, vocabulary and sound;
// a random source that answers as the test says; the events the model and the screen send; a
// microphone from an FFmpeg test source; virtual time.

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "app_test_support.hpp"
#include "concurrency/clock.hpp"
#include "foundation/random_source.hpp"
#include "media/capture_device.hpp"
#include "registry/registry.hpp"

namespace simple_translation_test {

// Answers the model's draws as scripted: uniform(n) takes index() values as they are, and
// unitDouble() the r given to unit(); 0 once the script is used up.
class ScriptedRandom final : public foundation::RandomSource {
public:
    void index(std::uint64_t value) { script_.push_back(value); }
    void unit(double r) { script_.push_back(static_cast<std::uint64_t>(r * 0x1.0p53) << 11); }
    std::uint64_t next() override {
        if (script_.empty()) return 0;
        const auto value = script_.front();
        script_.pop_front();
        return value;
    }

private:
    std::deque<std::uint64_t> script_;
};

// The names of the events sent, in order.
class EventNames final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent& event) override {
        std::lock_guard lock(mutex_);
        names_.push_back(event.analyticsName);
        events_.push_back(event);
    }
    std::vector<std::string> names() const {
        std::lock_guard lock(mutex_);
        return names_;
    }
    std::vector<common::AnalyticsEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        names_.clear();
        events_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<common::AnalyticsEvent> events_;
};

// Catalogue and vocabulary documents for the bundle.
inline std::string catalogue(const std::vector<std::pair<std::string, bool>>& entries) {
    std::string json = R"({"assets": [)";
    int n = 0;
    for (const auto& [audio, translator] : entries) {
        if (n > 0) json += ",";
        ++n;
        json += R"({"id": "00000000-0000-4000-8000-00000000000)" + std::to_string(n) + R"(", "name": "Entry )" +
                std::to_string(n) + R"(", "keywords": [], "icon": "icon", "audio": ")" + audio +
                R"(", "translator": )" + (translator ? "true" : "false") + R"(, "sort": )" + std::to_string(n) + "}";
    }
    return json + "]}";
}

inline std::string vocabulary(const std::vector<std::pair<std::string, double>>& phrases) {
    std::string json = "[";
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (i > 0) json += ",";
        json += R"({"text": ")" + phrases[i].first + R"(", "probability": )" + std::to_string(phrases[i].second) + "}";
    }
    return json + "]";
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// The model's surroundings: a data folder and bundle of the test's own (a catalogue with one
// entry for the translator, whose sound is "meow_happy.wav", and three phrases), the events,
// scripted random numbers, virtual time and a sine tone as the microphone.
class BasicWorkflowEnvironment {
public:
    explicit BasicWorkflowEnvironment(sys::PermissionPolicy permissions = sys::PermissionPolicy::grant)
        : home(permissions) {
        home.copyResource("meow_happy.wav");
        writeFile(home.bundle() / "registry.json", catalogue({{"meow_happy.wav", true}}));
        writeFile(home.bundle() / "vocabulary.json", vocabulary({{"Feed me", 0.5}, {"Pet me", 0.3}, {"Leave me", 0.2}}));
        common::sharedRegistry().registerService<common::Analytics>(events);
        common::sharedRegistry().registerService<quimbel::AppAccess>(quimbel::AppAccess{});
        quimbel::testing::registerConfig({});
        foundation::RandomSource::setShared(random);
        concurrency::Clock::setShared(clock);
        ::setenv("QUIMBEL_MICROPHONE", "lavfi:sine=frequency=440:sample_rate=48000", 1);
        media::CaptureDevice::setSourcePacing(media::SourcePacing::realTime);
    }
    ~BasicWorkflowEnvironment() {
        ::unsetenv("QUIMBEL_MICROPHONE");
        concurrency::Clock::setShared(nullptr);
        foundation::RandomSource::setShared(nullptr);
    }

    // Lets the bundle find the shipped pictures, fonts, animations and texts, for the screen.
    void linkShippedResources() const {
        const auto shipped = quimbel::testing::TemporaryAppHome::shippedResources();
        for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
            const auto target = home.bundle() / entry.path().filename();
            if (!std::filesystem::exists(target)) std::filesystem::create_symlink(entry.path(), target);
        }
    }

    std::filesystem::path recordingFile() const { return home.home() / "Documents" / "recording.mov"; }

    quimbel::testing::TemporaryAppHome home;
    std::shared_ptr<EventNames> events = std::make_shared<EventNames>();
    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::shared_ptr<concurrency::VirtualClock> clock = std::make_shared<concurrency::VirtualClock>();
};

}  // namespace simple_translation_test
