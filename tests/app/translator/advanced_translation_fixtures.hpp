#pragma once

// What the advanced translation's tests share: the spoken sentence and its grammar, and the
// analytics events the model sends.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/analytics.hpp"
#include "speech_audio.hpp"
#include "test_support.hpp"

namespace quimbel::advanced_translation_test {

inline const std::string kSentence = "go forward ten meters";

// PocketSphinx's recorded sentence as a sound file and the grammar that recognises it exactly.
// Made once per process, before the first recognizer loads the speech model with the grammar.
class SpeechFiles final : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = new foundation::testing::TemporaryDirectory();
        speech_audio::writeWav(speech(), speech_audio::readRawSamples(speech_audio::goForward()), 16000, 1);
        std::ofstream(*folder_ / "sentence.gram")
            << "#JSGF V1.0;\ngrammar sentence;\npublic <sentence> = " << kSentence << ";\n";
        ::setenv("QUIMBEL_SPEECH_GRAMMAR", (*folder_ / "sentence.gram").c_str(), 1);
    }
    void TearDown() override {
        delete folder_;
        folder_ = nullptr;
    }
    static std::filesystem::path speech() { return *folder_ / "goforward.wav"; }

private:
    static inline foundation::testing::TemporaryDirectory* folder_ = nullptr;
};
[[maybe_unused]] inline const auto* const speechFiles = ::testing::AddGlobalTestEnvironment(new SpeechFiles);

// Every event sent, with its parameters.
class RecordedEvents final : public common::Analytics {
public:
    asio::awaitable<void> setDebug(bool) override { co_return; }
    void send(const common::AnalyticsEvent& event) override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    std::vector<common::AnalyticsEvent> all() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& event : all()) names.push_back(event.analyticsName);
        return names;
    }
    // "Name(key=value,…)", without the parameters that differ from run to run (duration,
    // phrase); "Name" alone without parameters.
    std::vector<std::string> described() const {
        std::vector<std::string> lines;
        for (const auto& event : all()) {
            std::string line = event.analyticsName;
            if (event.analyticsParams) {
                std::string params;
                for (const auto& [key, value] : *event.analyticsParams) {
                    if (key == "duration" || key == "phrase") continue;
                    params += (params.empty() ? "" : ",") + key + "=" + std::get<std::string>(value);
                }
                line += "(" + params + ")";
            }
            lines.push_back(line);
        }
        return lines;
    }
    // The last event of that name.
    std::optional<common::AnalyticsEvent> last(const std::string& name) const {
        const auto events = all();
        for (auto event = events.rbegin(); event != events.rend(); ++event)
            if (event->analyticsName == name) return *event;
        return std::nullopt;
    }

private:
    mutable std::mutex mutex_;
    std::vector<common::AnalyticsEvent> events_;
};

}  // namespace quimbel::advanced_translation_test
