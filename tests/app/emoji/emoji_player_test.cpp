/*
 * Tests of EmojiPlayer: an entry's sound loops until stopped, a missing file falls back to
 * curious.wav, a silent player still toggles its state, the sound resumes where it stopped,
 * end-of-playback reports reach the main actor, and the shipped catalogue's sounds have usable
 * lengths. Each fixture files a ServiceJournal as the analytics and volume services, so a test
 * checks events and volume raises in the order they were sent. The OutputListener shows whether
 * sound reached the output between two marks. The fixture also resets the shared output volume and
 * audio session, so no test depends on what an earlier one left.
 */
#include "emoji/emoji_player.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app_test_support.hpp"
#include "emoji/emoji_registry.hpp"
#include "emoji_fixtures.hpp"
#include "emoji_model_fakes.hpp"
#include "media/audio_session.hpp"
#include "media/output_volume.hpp"
#include "playback_fixtures.hpp"

namespace {

using namespace std::chrono_literals;
using emoji_test::emojiEvent;
using quimbel::EmojiPlayer;

// The static inside the immediately invoked lambda makes useDiskAudio run once for the whole
// program, and the pointer stays valid because it points at that static.
const auto* const diskAudio = [] {
    static const auto file = playback_test::useDiskAudio();
    return &file;
}();

class EmojiPlayerTest : public ::testing::Test {
protected:
    EmojiPlayerTest() {
        emoji_test::registerJournal(journal);
        media::OutputVolume::shared().setVolume(1.0f);
        media::AudioSession::shared().setCategory(media::AudioSession::Category::playback,
                                                  media::AudioSession::Mode::standard, {.mixWithOthers = true});
    }
    ~EmojiPlayerTest() override {
        // The error_code overload keeps remove from throwing in a destructor when the file is
        // already gone.
        std::error_code ignored;
        std::filesystem::remove(*diskAudio, ignored);
    }

    // Every test entry is fixture id 1, named "Happy", which is the name that emojiEvent expects
    // in the journal.
    static quimbel::Emoji entry(std::string audio) {
        auto asset = emoji_test::entry(1, "Happy", {"happy"});
        asset.audio = std::move(audio);
        return asset;
    }
    // An empty string stands for a player with no underlying audio player.
    std::string playedFile(const EmojiPlayer& player) const {
        return player.player() ? player.player()->url().lastPathComponent() : "";
    }

    quimbel::testing::TemporaryAppHome home;
    emoji_test::ServiceJournal journal;
    playback_test::OutputListener listener;
};

TEST_F(EmojiPlayerTest, PlayingLoopsTheEntrysSoundUntilItIsStopped) {
    home.copyResource("meow_happy.wav");
    home.copyResource("curious.wav");
    auto player = std::make_shared<EmojiPlayer>(entry("meow_happy.wav"));
    ASSERT_EQ(playedFile(*player), "meow_happy.wav");
    // The test reads -1 as looping without end.
    EXPECT_EQ(player->player()->numberOfLoops(), -1);
    EXPECT_FALSE(player->isPlaying().get());
    EXPECT_TRUE(journal.entries().empty()) << "making the player reports nothing";

    const auto start = listener.mark();
    player->play();
    EXPECT_TRUE(player->isPlaying().get());
    // Both kinds of entry share one journal, so this also checks their order: the report first,
    // then the volume set to 1.0.
    EXPECT_EQ(journal.entries(), (std::vector<emoji_test::ServiceJournal::Entry>{
                                     emojiEvent("EmojiPlaybackStarted", "Happy"), 1.0f}))
        << "the start is reported, then the volume raised";
    const double length = player->player()->duration();
    // Sleeping 0.6 s past one full length makes "still playing" mean that the sound started over.
    std::this_thread::sleep_for(std::chrono::duration<double>(length + 0.6));
    EXPECT_TRUE(player->isPlaying().get());
    EXPECT_TRUE(player->player()->isPlaying()) << "the sound went round again";
    // Allows 10% of one length for start-up latency.
    EXPECT_GT(listener.soundSecondsSince(start), length * 0.9);

    player->stop();
    EXPECT_FALSE(player->isPlaying().get());
    EXPECT_FALSE(player->player()->isPlaying());
    const auto stopped = listener.mark();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(listener.soundSecondsSince(stopped), 0.0);
    // events() skips the volume entry, so the count stays 1 only if stop sent no event.
    EXPECT_EQ(journal.events().size(), 1u) << "stop reports nothing";
}

TEST_F(EmojiPlayerTest, PresentedReportsTheScreenForTheEntry) {
    auto player = std::make_shared<EmojiPlayer>(entry("meow_happy.wav"));
    player->presented();
    player->presented();
    EXPECT_EQ(journal.entries(), (std::vector<emoji_test::ServiceJournal::Entry>{
                                     emojiEvent("EmojiPlaybackPresented", "Happy"),
                                     emojiEvent("EmojiPlaybackPresented", "Happy")}));
}

TEST_F(EmojiPlayerTest, AnEntryWhoseSoundIsMissingPlaysTheFallback) {
    home.copyResource("curious.wav");
    home.copyResource("meow_happy.wav");
    // A name without its extension finds no file either.
    for (const char* audio : {"meow_nowhere.wav", "meow_happy"}) {
        SCOPED_TRACE(audio);
        auto player = std::make_shared<EmojiPlayer>(entry(audio));
        EXPECT_EQ(playedFile(*player), "curious.wav");
        const auto start = listener.mark();
        player->play();
        // Polls until 0.2 s of sound is heard. If that never happens, the assertion ends the test
        // before stop.
        ASSERT_TRUE(playback_test::waitUntil([&] { return listener.soundSecondsSince(start) > 0.2; }));
        player->stop();
    }
}

TEST_F(EmojiPlayerTest, WithoutASoundPlayAndStopStillToggleTheState) {
    struct Case {
        const char* what;
        bool fallbackInBundle;
    };
    // An unreadable file of the entry's own is not replaced by the fallback: the player is silent.
    std::ofstream(home.bundle() / "meow_broken.wav") << "not a sound";
    // In the second case the fallback is present, yet the broken file of the entry's own still
    // leaves the player nil.
    for (const Case& test : {Case{"neither file", false}, Case{"the entry's file is unreadable", true}}) {
        SCOPED_TRACE(test.what);
        if (test.fallbackInBundle) home.copyResource("curious.wav");
        journal.clear();
        auto player = std::make_shared<EmojiPlayer>(entry(test.fallbackInBundle ? "meow_broken.wav" : "meow_none.wav"));
        EXPECT_EQ(player->player(), nullptr);

        std::vector<bool> states;
        concurrency::CancellableSet subscriptions;
        // The leading false in the expected states is the value held when the sink subscribes.
        player->isPlaying().publisher().sink([&](bool playing) { states.push_back(playing); }).store(subscriptions);
        const auto start = listener.mark();
        player->play();
        player->stop();
        EXPECT_EQ(states, (std::vector<bool>{false, true, false}));
        // A silent player still reports the start and raises the volume.
        EXPECT_EQ(journal.entries(), (std::vector<emoji_test::ServiceJournal::Entry>{
                                         emojiEvent("EmojiPlaybackStarted", "Happy"), 1.0f}));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(listener.soundSecondsSince(start), 0.0);
    }
}

TEST_F(EmojiPlayerTest, TheSoundGoesOnFromWhereItStopped) {
    home.copyResource("meow_yowl.wav");
    auto player = std::make_shared<EmojiPlayer>(entry("meow_yowl.wav"));
    ASSERT_NE(player->player(), nullptr);
    player->play();
    std::this_thread::sleep_for(600ms);
    player->stop();
    const double stoppedAt = player->player()->currentTime();
    // 600 ms of play must have moved the position past 0.4 s, so meow_yowl has to be longer than
    // that.
    EXPECT_GT(stoppedAt, 0.4);

    // Two starts in a row: two reports and two volume raises; the sound never goes back.
    journal.clear();
    player->play();
    // play resumes from the stored time and does not rewind to zero.
    EXPECT_GE(player->player()->currentTime(), stoppedAt);
    std::this_thread::sleep_for(200ms);
    const double playedOn = player->player()->currentTime();
    EXPECT_GT(playedOn, stoppedAt + 0.1);
    // A second play while playing reports again but keeps the position.
    player->play();
    EXPECT_GE(player->player()->currentTime(), playedOn);
    EXPECT_TRUE(player->isPlaying().get());
    EXPECT_EQ(journal.entries(), (std::vector<emoji_test::ServiceJournal::Entry>{
                                     emojiEvent("EmojiPlaybackStarted", "Happy"), 1.0f,
                                     emojiEvent("EmojiPlaybackStarted", "Happy"), 1.0f}));
    player->stop();
}

TEST_F(EmojiPlayerTest, AnEndOfPlaybackClearsTheStateOnTheMainActorAndIsDroppedOnceThePlayerIsGone) {
    home.copyResource("meow_kitten.wav");
    media::AudioPlayer reporter(foundation::URL::fileURL(home.bundle() / "meow_kitten.wav"));

    auto player = std::make_shared<EmojiPlayer>(entry("meow_kitten.wav"));
    player->play();
    // The finish report comes from another thread, and the state changes only when the main actor
    // runs.
    std::thread([&] { player->audioPlayerDidFinishPlaying(reporter, false); }).join();
    EXPECT_TRUE(player->isPlaying().get()) << "the change waits for the main actor";
    // runMainActorUntil drives the main actor and returns whether the condition came true.
    ASSERT_TRUE(quimbel::testing::runMainActorUntil([&] { return !player->isPlaying().get(); }));

    // A report that arrives while the player goes away changes nothing and touches nothing.
    player->play();
    std::thread([&] { player->audioPlayerDidFinishPlaying(reporter, true); }).join();
    std::weak_ptr<EmojiPlayer> gone = player;
    // The posted report must not hold a strong reference: expired() proves that the reset freed
    // the player. Running the main actor afterwards then delivers the report to nothing.
    player.reset();
    EXPECT_TRUE(gone.expired());
    quimbel::testing::runMainActorFor(100ms);
}

TEST(EmojiSoundsTest, EveryCatalogueEntryAndTheFallbackHaveAShortSound) {
    const auto resources = quimbel::testing::TemporaryAppHome::shippedResources();
    std::ifstream file(resources / "registry.json");
    std::stringstream contents;
    contents << file.rdbuf();
    const auto catalogue = quimbel::EmojiRegistry::decode(contents.str());
    // Pins the shipped catalogue at 26 entries, so adding or removing one fails here.
    ASSERT_EQ(catalogue.assets.size(), 26u);
    std::vector<std::string> sounds{"curious.wav"};
    for (const auto& asset : catalogue.assets) sounds.push_back(asset.audio);
    for (const auto& name : sounds) {
        SCOPED_TRACE(name);
        media::AudioPlayer sound(foundation::URL::fileURL(resources / name));
        // Each sound, plus curious.wav, must last between 0.3 s and 3.5 s.
        EXPECT_GT(sound.duration(), 0.3);
        EXPECT_LE(sound.duration(), 3.5);
    }
}

}  // namespace
