// The basic translation screen in the offscreen host over a real model: a pet run and a human run
// to their answers with the sound heard through SDL's disk driver, the layout and texts of each
// state, the popups, and a picture of every state in English and Russian.
#include "translator/simple_translation_view.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/notification_names.hpp"
#include "foundation/locale.hpp"
#include "foundation/notification_center.hpp"
#include "playback_fixtures.hpp"
#include "screen_test_support.hpp"
#include "simple_translation_fixtures.hpp"
#include "ui/testing.hpp"
#include "ui/ui.hpp"

namespace quimbel {
namespace {

using namespace std::chrono_literals;
using namespace simple_translation_test;
using Case = SimpleTranslationState::Case;
using ::testing::ElementsAre;
using ui::testing::ViewTester;

const auto* const diskAudio = [] {
    static const auto file = playback_test::useDiskAudio();
    return &file;
}();

// Whether the disk driver's file holds samples that are not silent (32-bit floats).
bool diskAudioHoldsSound() {
    std::ifstream in(*diskAudio, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        float sample = 0;
        std::memcpy(&sample, bytes.data() + i, 4);
        if (std::isfinite(sample) && std::abs(sample) > 1e-3f) return true;
    }
    return false;
}

struct Language {
    const char* code;
    const char* locale;
    const char* title;
    const char* didNotGetIt;
};

const Language english{"en", "en_US.UTF-8", "Translator", "Sorry, didn't get it. Can you say that again?"};
const Language russian{"ru", "ru_RU.UTF-8", "Переводчик", "Извините, я не расслышал. Повторите, пожалуйста?"};

// The screen over a model the test keeps, with the main screen's overlay state.
class Screen {
public:
    explicit Screen(const BasicWorkflowEnvironment& env, bool locked = false) : view_(overlaysBinding(), locked) {
        env.linkShippedResources();
        view_.translator = ui::StateObject<SimpleTranslation>([this] {
            model = SimpleTranslation::make();
            return model;
        });
        tester = std::make_unique<ViewTester>(ui::View(view_));
        tester->settle();
    }

    // Lets the model's own work (the recorder, the playback) go on until `done`, then shows it.
    void waitFor(const std::function<bool()>& done) {
        EXPECT_TRUE(testing::runMainActorUntil(done, 15s));
        tester->settle();
    }
    void waitForState(Case value) {
        waitFor([this, value] { return model->state()->is(value); });
    }
    // A pet run of a second, stopped with the screen's buttons, and its answer's pause over.
    void recordPetForASecondAndStop() {
        model->setMode(TranslationMode::pet);
        tester->tap(tester->findImage("mic_button"));
        waitForState(Case::recording);
        testing::runMainActorFor(1000ms);
        tester->advance(1);
        tester->tap(tester->findImage("stop_button"));
        waitForState(Case::processing);
        tester->advance(3);
    }
    void picture(const std::string& name, const Language& language) {
        tester->writePNG(testing::screensOutput() / ("basic_" + name + "_" + language.code + ".png"), 2);
    }

    Overlays overlays;
    std::shared_ptr<SimpleTranslation> model;
    std::unique_ptr<ViewTester> tester;

private:
    ui::Binding<Overlays> overlaysBinding() {
        return ui::Binding<Overlays>([this] { return overlays; }, [this](Overlays value) { overlays = value; });
    }

    SimpleTranslationView view_;
};

// The pane of the card: 42 in from each side of the screen, square.
constexpr double paneWidth = 393 - 2 * 42 - 2 * 8;

std::size_t shapesOfSize(const ui::ViewNode& root, double width, double height) {
    return root
        .findAll([=](const ui::ViewNode& node) {
            return node.kind() == "Shape" && std::abs(node.frame().width() - width) < 0.01 &&
                   std::abs(node.frame().height() - height) < 0.01;
        })
        .size();
}

// What each state shows, by the names of its pictures.
void expectButtons(const ViewTester& tester, std::vector<std::string> shown, std::vector<std::string> hidden) {
    for (const auto& name : shown) EXPECT_TRUE(tester.findImage(name)) << name << " is shown";
    for (const auto& name : hidden) EXPECT_FALSE(tester.findImage(name)) << name << " is not shown";
}

class SimpleTranslationScreen : public ::testing::TestWithParam<Language> {};

TEST_P(SimpleTranslationScreen, APetRunAndAHumanRunToTheirAnswers) {
    const Language& language = GetParam();
    testing::LocaleScope locale(language.locale);
    BasicWorkflowEnvironment env;
    playback_test::OutputListener listener;
    // The human answer: a tone long enough to tap while it plays.
    playback_test::runTool({"sox", "-n", "-r", "48000", "-c", "1", (env.home.bundle() / "tone.wav").string(), "synth",
                            "8", "sine", "440", "vol", "0.5"});
    writeFile(env.home.bundle() / "registry.json", catalogue({{"tone.wav", true}}));
    Screen screen(env);
    auto& tester = *screen.tester;
    auto& model = *screen.model;

    // Idle in human mode: the round person, the switch, the pulsing microphone.
    EXPECT_THAT(env.events->names(), ElementsAre("TranslationScreenPresented"));
    EXPECT_TRUE(tester.findText(language.title));
    const auto person = tester.findImage("avatar_human");
    ASSERT_TRUE(person);
    EXPECT_NEAR(person.frame().width(), 156, 0.01);
    EXPECT_NEAR(person.frame().midX(), 393 / 2.0, 0.01);
    EXPECT_EQ(shapesOfSize(tester.root(), paneWidth, paneWidth + 5.67), 1u) << "the back plate";
    EXPECT_EQ(shapesOfSize(tester.root(), paneWidth - 3, paneWidth - 3), 1u) << "the gradient frame";
    expectButtons(tester, {"mic_button", "mode_human", "mode_pet"},
                  {"stop_button", "play_button", "back_button", "retry_button", "avatar_pet"});
    screen.picture("idle_human", language);

    // The switch turns the avatar into the cat at once.
    tester.tap(tester.findImage("mode_toggle"));
    EXPECT_EQ(model.mode().get(), TranslationMode::pet);
    EXPECT_TRUE(tester.findImage("avatar_pet"));
    tester.advance(1);
    EXPECT_FALSE(tester.findImage("avatar_human")) << "once the switch's animation is over";
    screen.picture("idle_pet", language);

    // Recording the cat: the waveform and the stop button with its progress.
    tester.tap(tester.findImage("mic_button"));
    screen.waitForState(Case::recording);
    testing::runMainActorFor(1200ms);
    tester.advance(6);
    EXPECT_NEAR(model.recordingProgress().get(), 20, 1e-6);
    expectButtons(tester, {"stop_button", "avatar_pet"}, {"mic_button", "mode_toggle", "play_button"});
    EXPECT_TRUE(tester.findKind("LottieView"));
    screen.picture("recording", language);

    // Processing: the card over the whole screen.
    tester.tap(tester.findImage("stop_button"));
    screen.waitForState(Case::processing);
    tester.advance(0.5);
    EXPECT_TRUE(tester.findImage("processing_ribbon"));
    screen.picture("processing", language);

    // The answer: the phrase on the card and the cat's own recording playing by itself.
    const auto heard = listener.mark();
    tester.advance(3);
    screen.waitForState(Case::ready);
    EXPECT_FALSE(tester.findImage("processing_ribbon"));
    EXPECT_TRUE(model.isPlaying().get()) << "the answer plays as soon as it is shown";
    const auto phrase = tester.findText("Feed me");
    ASSERT_TRUE(phrase);
    EXPECT_LE(phrase.frame().width(), paneWidth - 3 - 16 + 0.01);
    expectButtons(tester, {"retry_button", "stop_button", "avatar_pet"}, {"back_button", "play_button", "mic_button"});
    screen.picture("ready_pet_playing", language);
    screen.waitFor([&] { return listener.soundSecondsSince(heard) > 0.5; });

    // The end of playback turns the buttons into back and play.
    screen.waitFor([&] { return !model.isPlaying().get(); });
    expectButtons(tester, {"back_button", "play_button"}, {"retry_button", "stop_button"});
    screen.picture("ready_pet", language);
    env.events->clear();
    tester.tap(tester.findImage("back_button"));
    EXPECT_THAT(env.events->names(), ElementsAre("TranslationBackPressed", "TranslationPausePressed"));
    EXPECT_EQ(env.events->events()[0].analyticsParams->at("camera"), common::AnalyticsValue(std::string("off")));
    EXPECT_TRUE(model.state()->is(Case::idle));

    // A human run: the sound of the catalogue's entry.
    tester.tap(tester.findImage("mode_toggle"));
    tester.tap(tester.findImage("mic_button"));
    screen.waitForState(Case::recording);
    tester.advance(1);
    tester.tap(tester.findImage("stop_button"));
    screen.waitForState(Case::processing);
    const auto meow = listener.mark();
    tester.advance(3);
    screen.waitForState(Case::ready);
    EXPECT_EQ(model.state()->result()->emojiEntry()->audio, "tone.wav");
    EXPECT_FALSE(tester.findText("Feed me")) << "an emoji answer shows the avatar only";
    EXPECT_TRUE(tester.findImage("avatar_human"));
    EXPECT_TRUE(model.isPlaying().get());
    screen.picture("ready_human_playing", language);
    // Retry plays it again from the start; pause stops it, play starts it again.
    env.events->clear();
    tester.tap(tester.findImage("retry_button"));
    EXPECT_THAT(env.events->names(), ElementsAre("TranslationReplayPressed", "TranslationPlayPressed"));
    screen.waitFor([&] { return listener.soundSecondsSince(meow) > 0.2; });
    tester.tap(tester.findImage("stop_button"));
    EXPECT_FALSE(model.isPlaying().get());
    expectButtons(tester, {"back_button", "play_button"}, {"retry_button", "stop_button"});
    tester.tap(tester.findImage("play_button"));
    EXPECT_TRUE(model.isPlaying().get());
    tester.tap(tester.findImage("stop_button"));
    EXPECT_FALSE(model.isPlaying().get());
    EXPECT_TRUE(diskAudioHoldsSound()) << "the device was handed sound";
}

TEST_P(SimpleTranslationScreen, ErrorsShowTheirPopupsAndDismissalResets) {
    const Language& language = GetParam();
    testing::LocaleScope locale(language.locale);
    {
        // The microphone refused: the permission popup, no card; its dismissal only posts.
        BasicWorkflowEnvironment env(sys::PermissionPolicy::deny);
        Screen screen(env);
        screen.model->setMode(TranslationMode::pet);
        screen.tester->tap(screen.tester->findImage("mic_button"));
        screen.waitForState(Case::error);
        screen.tester->advance(1);
        EXPECT_EQ(shapesOfSize(screen.tester->root(), paneWidth, paneWidth + 5.67), 0u) << "no plate in an error";
        expectButtons(*screen.tester, {}, {"avatar_pet", "mic_button", "stop_button", "mode_toggle"});
        screen.picture("error_microphone", language);
    }
    {
        // No phrase to answer with: "didn't get it", whose OK resets the model.
        BasicWorkflowEnvironment env;
        writeFile(env.home.bundle() / "vocabulary.json", "[]");
        Screen screen(env);
        std::vector<std::string> posted;
        auto token = foundation::NotificationCenter::defaultCenter().addObserver(
            NotificationName::translatorErrorClosed, nullptr,
            [&](const foundation::Notification& note) { posted.push_back(note.name); });
        screen.recordPetForASecondAndStop();
        screen.waitForState(Case::error);
        screen.tester->advance(1);
        ASSERT_TRUE(screen.tester->findText(language.didNotGetIt));
        screen.picture("error_recognition", language);
        env.events->clear();
        screen.tester->tap(screen.tester->findText(foundation::localized("OK")));
        EXPECT_THAT(posted, ElementsAre(NotificationName::translatorErrorClosed));
        EXPECT_TRUE(screen.model->state()->is(Case::idle));
        EXPECT_THAT(env.events->names(), ElementsAre("TranslationPausePressed", "TranslationPausePressed"))
            << "the notification and the popup's action each reset";
        foundation::NotificationCenter::defaultCenter().removeObserver(token);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, SimpleTranslationScreen, ::testing::Values(english, russian),
                         [](const ::testing::TestParamInfo<Language>& info) { return std::string(info.param.code); });

TEST(SimpleTranslationScreenBar, TitleSettingsAndLongPhrases) {
    testing::LocaleScope locale("en_US.UTF-8");
    BasicWorkflowEnvironment env;
    {
        Screen screen(env, true);
        EXPECT_TRUE(screen.tester->findText("Simulator")) << "the wording gate's title";
        screen.tester->tap(screen.tester->findImage("settings"));
        EXPECT_EQ(screen.overlays.settings, SettingsOrigin::translatorBarButton);
    }

    // Too long for two lines, and far longer than a line can be measured in one piece: either
    // way two lines on the card that end with the phrase's end.
    std::string endless;
    while (endless.size() < 200'000) endless += "meow purr hiss ";
    endless.resize(200'000 - 16);
    endless += " feed me at once";
    struct Phrase {
        const char* name;
        std::string text;
        const char* end;
    };
    const Phrase phrases[] = {
        {"long_phrase",
         "Before anything else I would like to state for the record that the bowl has been empty since the dawn of "
         "time and I am the only one here who seems to care",
         "the only one here who seems to care"},
        {"endless_phrase", endless, "feed me at once"},
    };
    for (const Phrase& c : phrases) {
        SCOPED_TRACE(c.name);
        writeFile(env.home.bundle() / "vocabulary.json", vocabulary({{c.text, 1.0}}));
        Screen screen(env);
        screen.recordPetForASecondAndStop();
        screen.waitForState(Case::ready);
        const auto phrase = screen.tester->findText(c.text);
        ASSERT_TRUE(phrase);
        const auto layout = testing::layoutOf(phrase);
        EXPECT_EQ(layout.lineCount(), 2);
        EXPECT_TRUE(layout.isTruncated());
        EXPECT_EQ(phrase.textStyle().truncation, graphics::TruncationMode::head);
        EXPECT_TRUE(layout.shownText().starts_with("\u2026")) << "the beginning is cut";
        EXPECT_TRUE(layout.shownText().ends_with(c.end)) << "the end stays";
        EXPECT_GT(phrase.frame().width(), 200);
        EXPECT_LE(phrase.frame().width(), paneWidth - 3 - 16 + 0.01) << "the phrase stays within the card";
        EXPECT_NEAR(phrase.frame().midX(), 393 / 2.0, 0.5);
        screen.picture("ready_" + std::string(c.name), english);
    }
}

}  // namespace
}  // namespace quimbel
