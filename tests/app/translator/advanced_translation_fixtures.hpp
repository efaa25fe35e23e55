#pragma once

// What the advanced translation's tests share: the spoken sentence and its grammar, the
// analytics events the model sends, and a gate for its compositions.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actor_hold.hpp"
#include "analytics/analytics.hpp"
#include "calvane/movie_composer.hpp"
#include "speech_audio.hpp"
#include "test_support.hpp"
#include "translator/advanced_translation.hpp"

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
    // phrase, a failure's reason); "Name" alone without parameters.
    std::vector<std::string> described() const {
        std::vector<std::string> lines;
        for (const auto& event : all()) {
            std::string line = event.analyticsName;
            if (event.analyticsParams) {
                std::string params;
                for (const auto& [key, value] : *event.analyticsParams) {
                    if (key == "duration" || key == "phrase" || key == "reason") continue;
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

// Holds a model's first result at a gate: the first composer it makes stays busy until
// release(), so both compositions of that result wait before they begin; later composers work
// freely. Used on the main thread, where the model makes its composers.
class ComposerGate {
public:
    explicit ComposerGate(AdvancedTranslation& model) {
        model.setMakeComposer([state = state_] {
            auto composer = std::make_shared<calvane::MovieComposer>();
            if (!state->hold) state->hold = std::make_unique<ActorHold>(*composer);
            return composer;
        });
    }
    ~ComposerGate() { release(); }
    ComposerGate(const ComposerGate&) = delete;
    ComposerGate& operator=(const ComposerGate&) = delete;

    // The first result's compositions wait at the gate.
    bool reached() const { return state_->hold != nullptr; }
    void release() {
        if (state_->hold) state_->hold->release();
    }

private:
    struct State {
        std::unique_ptr<ActorHold> hold;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace quimbel::advanced_translation_test
