// The advanced translation screen over its real model and test devices (lavfi cameras,
// PocketSphinx's recorded "go forward ten meters" as the microphone, recognised through a
// grammar): a whole translation driven by taps, with the layout and texts of each state checked
// and rendered in English and Russian; and a screen hidden while it records.
#include "translator/advanced_translation_view.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "advanced_translation_fixtures.hpp"
#include "analytics/analytics.hpp"
#include "app/app_access.hpp"
#include "app/device_volume.hpp"
#include "app_test_support.hpp"
#include "concurrency/clock.hpp"
#include "concurrency/observable.hpp"
#include "foundation/bundle.hpp"
#include "foundation/logger.hpp"
#include "media/audio_session.hpp"
#include "registry/registry.hpp"
#include "screen_test_support.hpp"
#include "speech_audio.hpp"
#include "sys/permissions.hpp"
#include "test_support.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"
#include "views/overlays.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using Case = AdvancedTranslationState::Case;
using foundation::testing::ScopedEnvironment;
using foundation::testing::TemporaryDirectory;
using ui::testing::ViewTester;
using namespace advanced_translation_test;

class SilentVolume final : public DeviceVolume {
public:
    void setVolume(float) override {}
};

// Whether the screen is in the hierarchy; the test hides it.
struct Presence : concurrency::ObservableObject {
    concurrency::Published<bool> shown{*this, true};
    concurrency::Published<Overlays> overlays{*this, Overlays{}};
};

// The screen as the main screen places it, with a model the test keeps a handle on.
struct ScreenHost {
    ui::ObservedObject<Presence> presence;
    AdvancedTranslationView::MakeModel makeModel;

    ui::View body() const {
        const auto shared = presence.get();
        std::weak_ptr<Presence> weak = shared;
        const auto overlays = ui::Binding<Overlays>([weak] { return weak.lock()->overlays.get(); },
                                                    [weak](Overlays value) { weak.lock()->overlays = value; });
        return ui::If(shared->shown.get(), ui::View(AdvancedTranslationView(overlays, makeModel)).ignoresSafeArea());
    }
};

// The frames of a row of buttons, left to right.
std::vector<ui::Rect> framesOf(const ViewTester& tester, const std::vector<std::string>& images) {
    std::vector<ui::Rect> frames;
    for (const auto& image : images) {
        const auto node = tester.findImage(image);
        EXPECT_TRUE(node) << image;
        frames.push_back(node ? node.frame() : ui::Rect{});
    }
    return frames;
}

constexpr double kWidth = 393;
constexpr double kSafeBottom = 852 - 34;

class AdvancedTranslationViewTest : public ::testing::Test {
protected:
    AdvancedTranslationViewTest() {
        foundation::Bundle::setMain(testing::TemporaryAppHome::shippedResources());
        sys::PermissionStore::setShared(sys::PermissionStore(
            home_.home() / "permissions.plist", sys::readPermissionPolicies("grant").policies));
        common::sharedRegistry().registerService<common::Analytics>(events_);
        common::sharedRegistry().registerService<DeviceVolume>(std::make_shared<SilentVolume>());
        common::sharedRegistry().registerService<AppAccess>(AppAccess{});
        testing::registerConfig({});
        concurrency::Clock::setShared(clock_);
    }
    ~AdvancedTranslationViewTest() override {
        if (gate_) gate_->release();
        tester_.reset();
        if (auto model = model_.lock()) {
            model->cancel();
            model->stopCaptureSession();
            testing::runMainActorUntil([&] { return !model->captureSession()->isRunning(); });
        }
        testing::runMainActorFor(200ms);
        concurrency::Clock::setShared(nullptr);
    }

    ViewTester& show() {
        tester_.reset();
        gate_.reset();
        auto makeModel = [this] {
            auto model = AdvancedTranslation::make();
            model_ = model;
            gate_ = std::make_unique<ComposerGate>(*model);
            return model;
        };
        tester_ = std::make_unique<ViewTester>(ScreenHost{presence_, makeModel});
        tester_->settle();
        return *tester_;
    }
    // Holds the first result of the screen's model before its movies are made.
    ComposerGate& gate() { return *gate_; }
    std::shared_ptr<AdvancedTranslation> model() const { return model_.lock(); }
    bool is(Case value) const { return model()->state()->is(value); }

    // Real and virtual time together while the devices deliver.
    bool liveUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 120s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            testing::runMainActorFor(20ms);
            tester_->advance(0.02);
        }
        return true;
    }

    ViewTester& tester() { return *tester_; }
    Presence& presence() { return *presence_; }
    const RecordedEvents& events() const { return *events_; }
    const testing::TemporaryAppHome& home() const { return home_; }
    std::size_t logged(const char* category, const std::string& message) const {
        const auto lines = logs_.messages(category);
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), message));
    }

private:
    ScopedEnvironment front_{"QUIMBEL_CAMERA_FRONT", "lavfi:color=c=0x2050c0:size=320x240:rate=15"};
    ScopedEnvironment back_{"QUIMBEL_CAMERA_BACK", "lavfi:color=c=0xc05020:size=320x240:rate=15"};
    ScopedEnvironment microphone_{"QUIMBEL_MICROPHONE", "file:" + SpeechFiles::speech().string()};
    ScopedEnvironment preset_{"QUIMBEL_HEVC_PRESET", "ultrafast"};
    ScopedEnvironment audioDriver_{"SDL_AUDIODRIVER", "dummy"};
    testing::TemporaryAppHome home_{sys::PermissionPolicy::grant};
    std::shared_ptr<RecordedEvents> events_ = std::make_shared<RecordedEvents>();
    std::shared_ptr<concurrency::VirtualClock> clock_ = std::make_shared<concurrency::VirtualClock>();
    std::shared_ptr<Presence> presence_ = std::make_shared<Presence>();
    foundation::LogCapture logs_;
    std::weak_ptr<AdvancedTranslation> model_;
    std::unique_ptr<ComposerGate> gate_;
    std::unique_ptr<ViewTester> tester_;
};

// The column's rules, whatever the state: the pane under the bar, the strip 33 (and the stack's
// spacing) below it, and the button row centred across and halfway down the space left between
// the strip's 16 and the bottom's 68.
void expectColumn(const ViewTester& tester, const std::optional<std::string>& strip,
                  const std::vector<std::string>& buttons) {
    const auto pane = tester.findID("character-pane");
    ASSERT_TRUE(pane);
    EXPECT_NEAR(pane.frame().width(), kWidth, 0.01);
    double above = pane.frame().maxY();
    if (strip) {
        const auto node = tester.findID(*strip);
        ASSERT_TRUE(node) << *strip;
        EXPECT_NEAR(node.frame().minY(), pane.frame().maxY() + 8 + 33 + 8, 0.01);
        EXPECT_NEAR(node.frame().midX(), kWidth / 2, 0.01);
        above = node.frame().maxY();
    } else {
        EXPECT_FALSE(tester.findID("direction-switch"));
        EXPECT_FALSE(tester.findID("waveform"));
    }
    if (buttons.empty()) return;
    const auto frames = framesOf(tester, buttons);
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_NEAR(frames[i].minX() - frames[i - 1].maxX(), 44, 0.01) << buttons[i];
    const double left = frames.front().minX();
    const double right = frames.back().maxX();
    EXPECT_NEAR((left + right) / 2, kWidth / 2, 0.01) << "the row is centred";
    double top = frames.front().minY(), bottom = frames.front().maxY();
    for (const auto& frame : frames) {
        top = std::min(top, frame.minY());
        bottom = std::max(bottom, frame.maxY());
    }
    const double flexibleAbove = top - above - (8 + 16 + 8 + 8);
    const double flexibleBelow = kSafeBottom - bottom - (8 + 8 + 68);
    EXPECT_NEAR(flexibleAbove, flexibleBelow, 0.51);
    EXPECT_GT(flexibleAbove, 0);
}

struct Language {
    const char* locale;
    const char* suffix;
    std::string title;
};

TEST_F(AdvancedTranslationViewTest, AWholeTranslationDrivenByTapsInBothLanguages) {
    for (const auto& language : {Language{"en_US.UTF-8", "en", "Translator"}, Language{"ru_RU.UTF-8", "ru", "Переводчик"}}) {
        SCOPED_TRACE(language.suffix);
        testing::LocaleScope locale(language.locale);
        presence().shown = true;
        auto& screen = show();
        const auto picture = [&](const std::string& state) {
            screen.writePNG(testing::screensOutput() / ("advanced_screen_" + state + "_" + language.suffix + ".png"), 2);
        };
        ASSERT_TRUE(testing::runMainActorUntil([&] { return model()->captureSession()->isRunning(); }));
        EXPECT_EQ(events().names().back(), "TranslationScreenPresented");
        EXPECT_EQ(media::AudioSession::shared().category(), media::AudioSession::Category::playAndRecord);
        EXPECT_TRUE(media::AudioSession::shared().mixesWithOthers());

        // Idle: the title, the switch, camera, microphone and camera switch.
        screen.advance(0.5);
        picture("idle");
        const auto title = screen.findText(language.title);
        ASSERT_TRUE(title);
        EXPECT_NEAR(title.frame().midX(), kWidth / 2, 0.01);
        EXPECT_EQ(title.textStyle().font, graphics::Font::custom("Airfool", 24, graphics::FontWeight::bold));
        const auto settings = screen.findImage("settings");
        ASSERT_TRUE(settings);
        EXPECT_GT(settings.frame().minX(), kWidth / 2);
        EXPECT_NEAR(settings.frame().midY(), title.frame().midY(), 1);
        expectColumn(screen, "direction-switch", {"camera_off_button", "mic_button", "refresh_button"});
        EXPECT_GT(screen.findImage("mic_button").visualFrame().width(), screen.findImage("mic_button").frame().width())
            << "the microphone pulses";

        // Recording: only the stop button, centred, with its arc; the partial transcript in the pane.
        screen.tap(screen.findID("microphone-button"));
        ASSERT_TRUE(is(Case::recording));
        ASSERT_TRUE(liveUntil([&] { return model()->state()->transcript().has_value(); }));
        const std::string transcript = *model()->state()->transcript();
        screen.advance(0.5);  // the idle buttons' exit and the stop button's entry run their course
        picture("recording");
        EXPECT_TRUE(screen.findID("character-pane").findText(transcript)) << transcript;
        EXPECT_FALSE(screen.findImage("mic_button"));
        EXPECT_FALSE(screen.findImage("camera_off_button"));
        EXPECT_FALSE(screen.findImage("refresh_button"));
        const auto stop = screen.findID("stop-button");
        ASSERT_TRUE(stop);
        EXPECT_NEAR(stop.frame().width(), 80, 0.01);
        EXPECT_NEAR(stop.frame().height(), 80, 0.01);
        EXPECT_NEAR(stop.frame().midX(), kWidth / 2, 0.01);
        EXPECT_NEAR(screen.findID("waveform").frame().width(), 246, 0.01);
        EXPECT_NEAR(screen.findID("waveform").frame().height(), 85, 0.01);
        expectColumn(screen, "waveform", {"stop_button"});

        // The stop button dims and ignores taps until the recognizer's final transcript comes;
        // then the card covers the screen while the movies are made.
        EXPECT_DOUBLE_EQ(screen.findImage("stop_button").opacity(), 1.0);
        EXPECT_TRUE(screen.findImage("stop_button").isEnabled());
        screen.tap(stop);
        EXPECT_NEAR(screen.findImage("stop_button").opacity(), 0.7, 1e-9);
        EXPECT_FALSE(screen.findImage("stop_button").isEnabled());
        // The movies wait at the gate until the card has been looked at.
        ASSERT_TRUE(liveUntil([&] { return gate().reached(); }));
        ASSERT_TRUE(is(Case::processing));
        screen.advance(0.5);
        picture("processing");
        EXPECT_TRUE(screen.findText(language.suffix == std::string("en") ? "processing…" : "обработка…"));
        EXPECT_FALSE(screen.findID("stop-button"));
        gate().release();
        ASSERT_TRUE(liveUntil([&] { return is(Case::ready); }));
        EXPECT_EQ(logged("Translation", "Stopping translator with timeout"), 0u) << "the end of the utterance ended it";
        const auto result = *model()->state()->result();
        EXPECT_EQ(result.phrase, kSentence);

        // Ready while playing: retry, pause (the stop image), share; the result movie in the pane,
        // its picture there from the start.
        EXPECT_TRUE(model()->player()->frameSource()->currentFrame());
        screen.advance(0.5);  // the card's exit runs its course
        picture("ready_playing");
        EXPECT_TRUE(model()->isPlaying().get());
        EXPECT_TRUE(screen.findID("character-pane").findID("result"));
        EXPECT_FALSE(screen.findText("processing…"));
        EXPECT_FALSE(screen.findID("character-pane").findImage("avatar_human"));
        expectColumn(screen, "waveform", {"retry_button", "stop_button", "share_button"});

        // Share: the sheet with the one movie to share, the one with the watermark.
        screen.tap(screen.findID("share-button"));
        screen.advance(0.5);
        picture("share");
        EXPECT_TRUE(screen.findText("translation-share.mov"));
        EXPECT_FALSE(screen.findText("translation-ui.mov"));
        EXPECT_EQ(events().names().back(), "TranslationResultShared");
        screen.tap(screen.findID("close"));
        liveUntil([] { return false; }, 1s);
        EXPECT_FALSE(screen.findText("translation-share.mov"));

        // Playback ends: back, play, share.
        ASSERT_TRUE(liveUntil([&] { return !model()->isPlaying().get(); }));
        screen.settle();
        picture("ready_ended");
        expectColumn(screen, "waveform", {"back_button", "play_button", "share_button"});
        EXPECT_FALSE(screen.findImage("retry_button"));
        EXPECT_TRUE(std::filesystem::exists(result.share.path())) << "sharing leaves the movie in place";

        // Back: idle again.
        screen.tap(screen.findID("back-button"));
        ASSERT_TRUE(liveUntil([&] { return is(Case::idle); }));
        screen.advance(0.5);
        EXPECT_EQ(events().last("TranslationBackPressed")->analyticsParams->at("phrase"),
                  common::AnalyticsValue(kSentence));
        expectColumn(screen, "direction-switch", {"camera_off_button", "mic_button", "refresh_button"});

        presence().shown = false;
        screen.settle();
        ASSERT_TRUE(testing::runMainActorUntil([&] { return !model() || !model()->captureSession()->isRunning(); }));
    }
}

TEST_F(AdvancedTranslationViewTest, HidingTheScreenWhileRecordingCancelsTheRecording) {
    auto& screen = show();
    const auto kept = model();  // the main screen's tab keeps it here; a removal would free it
    ASSERT_TRUE(testing::runMainActorUntil([&] { return kept->captureSession()->isRunning(); }));
    screen.tap(screen.findID("microphone-button"));
    ASSERT_TRUE(liveUntil([&] { return kept->isRecording().get(); }));

    presence().shown = false;
    screen.settle();
    ASSERT_TRUE(liveUntil([&] { return !kept->isRecording().get() && !kept->captureSession()->isRunning(); }, 30s));
    liveUntil([] { return false; }, 2s);
    EXPECT_TRUE(kept->state()->is(Case::idle));
    EXPECT_FALSE(kept->isPlaying().get());
    EXPECT_FALSE(kept->player()->currentItem());
    EXPECT_FALSE(events().last("TranslationRecordingCompleted"));
    EXPECT_FALSE(kept->captureSession()->isRunning());
}

TEST_F(AdvancedTranslationViewTest, TheBarsTitleFollowsTheWordingGateAndItsButtonOpensTheTranslatorsSettings) {
    testing::LocaleScope locale("en_US.UTF-8");
    // The shipped resources with an Info dictionary of the gated version.
    for (const auto& entry : std::filesystem::directory_iterator(testing::TemporaryAppHome::shippedResources())) {
        if (entry.path().filename() != "Info.plist")
            std::filesystem::create_symlink(entry.path(), home().bundle() / entry.path().filename());
    }
    home().writeInfo({{"CFBundleShortVersionString", foundation::PropertyListValue(std::string("2.0"))}});
    testing::registerConfig({{"FeatureGateVersion", "2.0"}});
    auto& screen = show();
    EXPECT_TRUE(screen.findText("Simulator"));
    EXPECT_FALSE(screen.findText("Translator"));
    screen.tap(screen.findImage("settings"));
    EXPECT_EQ(presence().overlays.get().settings, SettingsOrigin::translatorBarButton);
}

}  // namespace
}  // namespace quimbel
