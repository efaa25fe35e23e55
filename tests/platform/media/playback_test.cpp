/*
 * Checks the audio player, the movie player and the shared audio session against the real decoders
 * and the disk audio driver. A global environment makes each sound or movie with sox or ffmpeg the
 * first time a test asks for it, in a folder named after the process. The fixture resets the
 * shared volume and session category before each test. An OutputListener marks a moment and then
 * measures how long, and how loud, the output sounded after it. FinishRecorder counts the audio
 * player's delegate calls, and EndReports counts the movie item's end-of-play notifications.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "concurrency/actor.hpp"
#include "decoding/stream_decoder.hpp"
#include "foundation/notification_center.hpp"
#include "media/audio_output.hpp"
#include "media/audio_player.hpp"
#include "media/audio_session.hpp"
#include "media/media_error.hpp"
#include "media/output_volume.hpp"
#include "media/player.hpp"
#include "playback_fixtures.hpp"

namespace {

using namespace std::chrono_literals;
using playback_test::OutputListener;
using playback_test::runTool;
using playback_test::waitUntil;

// The sounds and movies of these tests, made with sox and ffmpeg when a test first asks.
class PlaybackFiles : public ::testing::Environment {
public:
    // Set once in SetUp, before any test runs, so url() always has a folder to make files in.
    static inline std::filesystem::path folder;
    // Path of the file the disk audio driver writes into; the driver test reads it back, and
    // TearDown deletes it.
    static inline std::filesystem::path diskAudio;

    // Runs once for the whole test binary. The process id in the folder name keeps runs of the
    // binary at the same time from sharing or deleting each other's files.
    void SetUp() override {
        diskAudio = playback_test::useDiskAudio();
        folder = std::filesystem::temp_directory_path() / ("quimbel-playback-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        std::filesystem::remove(diskAudio);
    }

    // The file is made on first use and reused after that. Names that make() does not know, such
    // as missing.wav and missing.mp4, are never created, so their URL points at nothing; the
    // cannot-open tests depend on this.
    static foundation::URL url(const std::string& name) {
        const auto file = folder / name;
        if (!std::filesystem::exists(file)) make(name);
        return foundation::URL::fileURL(file);
    }

private:
    static std::string path(const std::string& name) { return (folder / name).string(); }

    // Unknown names fall through every branch and write nothing.
    static void make(const std::string& name) {
        if (name == "tone.wav") {
            // 0.3 s of a 440 Hz tone, mono at the output's rate.
            runTool({"sox", "-R", "-n", "-r", "48000", "-c", "1", path(name), "synth", "0.3", "sine", "440", "gain", "-6"});
        } else if (name == "ramp.wav") {
            // 2 s of a tone that grows linearly from silence, stereo at 44.1 kHz: its level tells
            // where in the sound the player is.
            runTool({"sox", "-R", "-n", "-r", "44100", "-c", "2", path(name), "synth", "2", "sine", "1000", "fade", "t",
                     "2", "gain", "-1"});
        } else if (name == "notes.txt") {
            // A text file with a sound's place in the tests but no sound in it, used to check that
            // opening fails.
            std::ofstream(path(name)) << "not a sound\n";
        } else if (name == "silent.mp4") {
            // A picture without sound.
            runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25", "-t", "0.5",
                     "-pix_fmt", "yuv420p", "-c:v", "libx264", path(name)});
        } else if (name == "movie.mp4") {
            // One second: red for half a second, then blue, with a 440 Hz tone throughout.
            runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=0.5", "-f",
                     "lavfi", "-i", "color=c=blue:s=160x120:r=25:d=0.5", "-f", "lavfi", "-i",
                     "sine=frequency=440:duration=1", "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]",
                     "-map", "2:a", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", path(name)});
        } else if (name == "turned.mov") {
            // Red on the left and blue on the right, stored to be shown turned a quarter clockwise,
            // as a phone keeps a portrait recording.
            runTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=160x120:r=25:d=0.4", "-vf",
                     "drawbox=x=80:y=0:w=80:h=120:color=blue:t=fill", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                     path("upright.mov")});
            // The stream is copied unchanged and only the rotation tag is added, so the stored
            // pixels stay red-left, blue-right. upright.mov is left in the folder as an
            // intermediate file.
            runTool({"ffmpeg", "-v", "error", "-y", "-i", path("upright.mov"), "-c", "copy", "-metadata:s:v:0",
                     "rotate=270", path(name)});
        }
    }
};

// Registering at static initialisation means SetUp runs before the first test. Google Test takes
// ownership of the environment.
const auto* const files = ::testing::AddGlobalTestEnvironment(new PlaybackFiles);

// The player reports finishes from a thread other than the test's, so every counter is atomic.
class FinishRecorder final : public media::AudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(media::AudioPlayer&, bool successfully) override {
        // offTestThread starts true and only ever turns false. It therefore stays true only if no
        // call arrived on the thread that built the recorder.
        if (std::this_thread::get_id() == testThread) offTestThread = false;
        if (successfully) ++successes;
        ++calls;
    }
    // Captured when the recorder is built, which in these tests is on the test thread.
    const std::thread::id testThread = std::this_thread::get_id();
    std::atomic<int> calls{0};
    std::atomic<int> successes{0};
    std::atomic<bool> offTestThread{true};
};

class PlaybackTest : public ::testing::Test {
protected:
    // Other tests change the shared volume and session category. Resetting both here gives each
    // test full volume and mixing playback, whatever ran before it.
    PlaybackTest() {
        media::OutputVolume::shared().setVolume(1.0f);
        media::AudioSession::shared().setCategory(media::AudioSession::Category::playback,
                                                  media::AudioSession::Mode::standard, {.mixWithOthers = true});
    }

    OutputListener listener;
};

// A loop count of -1 makes the player repeat until it is stopped; no finish should ever be
// reported.
TEST_F(PlaybackTest, ASoundThatLoopsForEverPlaysUntilItIsStopped) {
    media::AudioPlayer player(PlaybackFiles::url("tone.wav"));
    FinishRecorder finishes;
    player.setDelegate(&finishes);
    player.setNumberOfLoops(-1);
    ASSERT_TRUE(player.prepareToPlay());
    EXPECT_NEAR(player.duration(), 0.3, 0.005);

    const auto start = listener.mark();
    ASSERT_TRUE(player.play());
    // More than 0.9 s of sound from a 0.3 s tone means the tone has wrapped at least twice.
    ASSERT_TRUE(waitUntil([&] { return listener.soundSecondsSince(start) > 0.9; }))
        << "the 0.3 s tone goes round several times";
    EXPECT_TRUE(player.isPlaying());
    // The position wraps back on each loop instead of growing past the length.
    EXPECT_LT(player.currentTime(), player.duration());

    player.stop();
    EXPECT_FALSE(player.isPlaying());
    // The mark is taken after stop(), so any sound in the next 200 ms would come from a player
    // that should already be silent.
    const auto stopped = listener.mark();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(listener.soundSecondsSince(stopped), 0.0);
    EXPECT_EQ(finishes.calls, 0) << "a stop is not a finish";
}

TEST_F(PlaybackTest, ASoundPlaysItsLoopsThenReportsOneFinish) {
    struct Case {
        int loops;
        double heardSeconds;
    };
    // The sound heard is 0.3 s × (loops + 1). Zero loops plays the tone once (0.3 s); two loops
    // plays it three times (0.9 s).
    for (const Case& test : {Case{0, 0.3}, Case{2, 0.9}}) {
        SCOPED_TRACE(test.loops);
        media::AudioPlayer player(PlaybackFiles::url("tone.wav"));
        FinishRecorder finishes;
        player.setDelegate(&finishes);
        player.setNumberOfLoops(test.loops);
        const auto start = listener.mark();
        player.play();
        ASSERT_TRUE(waitUntil([&] { return finishes.calls > 0; }));
        // This wait gives a second, unwanted delegate call time to arrive before calls is checked
        // to be exactly 1.
        std::this_thread::sleep_for(100ms);

        EXPECT_EQ(finishes.calls, 1);
        EXPECT_EQ(finishes.successes, 1);
        EXPECT_TRUE(finishes.offTestThread);
        EXPECT_FALSE(player.isPlaying());
        EXPECT_EQ(player.currentTime(), 0.0) << "a finished player rewinds";
        EXPECT_NEAR(listener.soundSecondsSince(start), test.heardSeconds, 0.02);
    }
}

// The ramp's level shows where in the sound playback resumed.
TEST_F(PlaybackTest, StopKeepsThePositionAndTheNextPlayGoesOnFromIt) {
    media::AudioPlayer player(PlaybackFiles::url("ramp.wav"));
    EXPECT_NEAR(player.duration(), 2.0, 0.005) << "resampled from 44.1 kHz without changing its length";
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime() >= 1.0; }));
    player.stop();
    const double stoppedAt = player.currentTime();
    EXPECT_GE(stoppedAt, 1.0);
    EXPECT_LT(stoppedAt, player.duration()) << "stopped before the end";
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.currentTime(), stoppedAt);

    const auto resumed = listener.mark();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return listener.soundSecondsSince(resumed) > 0.05; }));
    player.stop();
    // The ramp's level where it stopped, not the silence at its start.
    const double expectedLevel = 0.89 * stoppedAt / 2.0;
    EXPECT_NEAR(listener.peakOfFirstSoundSince(resumed, 0.02), expectedLevel, 0.05);
    EXPECT_GT(player.currentTime(), stoppedAt);
}

// Calling play() while already playing reports success and must not rewind the position.
TEST_F(PlaybackTest, PlayingAgainWhilePlayingGoesOnWithoutGoingBack) {
    media::AudioPlayer player(PlaybackFiles::url("ramp.wav"));
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime() >= 0.5; }));
    const double before = player.currentTime();
    EXPECT_TRUE(player.play());
    EXPECT_GE(player.currentTime(), before);
    player.stop();
}

// Three ways to have no sound: no file, a file that is not media, and a movie with pictures only.
// Each must throw cannotOpen and name the file. If the constructor returns at all, that is a
// failure.
TEST_F(PlaybackTest, AFileWithoutSoundCannotBeOpened) {
    for (const char* name : {"missing.wav", "notes.txt", "silent.mp4"}) {
        SCOPED_TRACE(name);
        try {
            media::AudioPlayer player(PlaybackFiles::url(name));
            ADD_FAILURE() << "opened";
        } catch (const media::MediaError& error) {
            EXPECT_EQ(error.code(), media::MediaError::cannotOpen);
            EXPECT_NE(error.localizedDescription().find(name), std::string::npos) << error.what();
        }
    }
}

// The first player is destroyed at 250 ms, before its 0.3 s tone ends, so its finish would arrive
// after it is gone. The second player's delegate is cleared right after play(). The 600 ms wait
// covers both tone ends, and no call may reach the recorder.
TEST_F(PlaybackTest, NoFinishReachesADelegateOnceItsPlayerIsGone) {
    FinishRecorder finishes;
    {
        media::AudioPlayer player(PlaybackFiles::url("tone.wav"));
        player.setDelegate(&finishes);
        player.play();
        std::this_thread::sleep_for(250ms);
    }
    media::AudioPlayer replaced(PlaybackFiles::url("tone.wav"));
    replaced.setDelegate(&finishes);
    replaced.play();
    replaced.setDelegate(nullptr);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(finishes.calls, 0);
}

TEST_F(PlaybackTest, TheSessionsCategoryDecidesWhetherTheAppsSoundsMix) {
    using Category = media::AudioSession::Category;
    struct Case {
        Category category;
        bool mixWithOthers;
        bool firstGoesOn;
    };
    // firstGoesOn is whether the first sound keeps playing once the second starts, and it matches
    // mixesWithOthers(). The mix option is ignored by soloAmbient, which never mixes, and by
    // ambient, which always mixes; playAndRecord honours it as playback does.
    for (const Case& test : {Case{Category::soloAmbient, true, false}, Case{Category::playback, false, false},
                             Case{Category::playback, true, true}, Case{Category::playAndRecord, true, true},
                             Case{Category::ambient, false, true}}) {
        // Gives each case a distinct number for the trace.
        SCOPED_TRACE(static_cast<int>(test.category) * 2 + test.mixWithOthers);
        auto& session = media::AudioSession::shared();
        session.setCategory(test.category, media::AudioSession::Mode::standard, {.mixWithOthers = test.mixWithOthers});
        EXPECT_EQ(session.mixesWithOthers(), test.firstGoesOn);
        media::AudioPlayer first(PlaybackFiles::url("ramp.wav"));
        media::AudioPlayer second(PlaybackFiles::url("tone.wav"));
        first.play();
        second.play();
        EXPECT_EQ(first.isPlaying(), test.firstGoesOn);
        EXPECT_TRUE(second.isPlaying());
        EXPECT_TRUE(session.isActive()) << "a start activates the session";
        // Deactivating the session fails while sound plays. It succeeds only after both players
        // have stopped.
        EXPECT_THROW(session.setActive(false), media::AudioSessionError) << "sound plays";
        first.stop();
        second.stop();
        session.setActive(false);
        EXPECT_FALSE(session.isActive());
    }
}

// This test relies on the output being the disk driver, as set up by useDiskAudio.
TEST_F(PlaybackTest, TheDiskDriverReceivesWhatPlays) {
    media::AudioPlayer player(PlaybackFiles::url("tone.wav"));
    player.play();
    ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
    EXPECT_EQ(media::AudioOutput::shared().driverName(), "disk");
    // The driver writes what it is handed, 32-bit floats; some of them are the tone.
    std::ifstream written(PlaybackFiles::diskAudio, std::ios::binary);
    // Reads the whole file at once. Dividing by sizeof(float) drops any trailing partial sample,
    // and memcpy copies the bytes into floats without a pointer cast.
    const std::string bytes{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    // The tone peaks near 0.5, so a sample above 0.1 can only come from the tone and not from
    // silence.
    const bool sound = std::any_of(samples.begin(), samples.end(), [](float s) { return std::abs(s) > 0.1f; });
    EXPECT_TRUE(sound);
}

TEST_F(PlaybackTest, TheAppsVolumeScalesWhatIsHandedToTheDevice) {
    auto& volume = media::OutputVolume::shared();
    media::AudioPlayer player(PlaybackFiles::url("tone.wav"));
    for (float level : {1.0f, 0.5f, 0.1f}) {
        SCOPED_TRACE(level);
        volume.setVolume(level);
        const auto start = listener.mark();
        player.play();
        ASSERT_TRUE(waitUntil([&] { return !player.isPlaying(); }));
        // The tone peaks at -6 dBFS; the desktop mixer, where it runs, applies the level itself.
        EXPECT_NEAR(listener.peakOfFirstSoundSince(start, 0.2), 0.501 * volume.playerGain(), 0.01);
    }
    // Restored so that a failed assertion above leaves no reduced volume behind for later code in
    // this test.
    volume.setVolume(1.0f);
}

// The movie player.

class EndReports {
public:
    // The observer listens only to the given item's end notifications. The lambda captures this,
    // so the object must stay where it is; the destructor removes the observer so no call reaches
    // a destroyed count.
    explicit EndReports(const media::PlayerItem* item) {
        token_ = foundation::NotificationCenter::defaultCenter().addObserver(
            media::PlayerItem::didPlayToEndTimeNotification, item, [this](const foundation::Notification&) { ++count; });
    }
    ~EndReports() { foundation::NotificationCenter::defaultCenter().removeObserver(token_); }
    std::atomic<int> count{0};

private:
    foundation::ObserverToken token_;
};

// With no picture, this returns a default-constructed colour, so polling waits can keep trying
// until a frame appears.
graphics::Color centreColour(const media::Player& player) {
    auto picture = player.frameSource()->currentFrame();
    if (!picture) return {};
    return picture->pixel(picture->width() / 2, picture->height() / 2);
}

// The loose limits absorb the colour shift from yuv420p and H.264 coding of pure red and blue.
bool isRed(graphics::Color colour) { return colour.red > 0.8 && colour.green < 0.2 && colour.blue < 0.2; }
bool isBlue(graphics::Color colour) { return colour.blue > 0.8 && colour.red < 0.2 && colour.green < 0.2; }

TEST_F(PlaybackTest, AnItemPlaysToItsEndAndReportsIt) {
    struct Case {
        const char* name;
        bool pictures;
    };
    // The same checks apply to a movie and to a sound-only item. The sound-only item must never
    // produce a picture.
    for (const Case& test : {Case{"movie.mp4", true}, Case{"tone.wav", false}}) {
        SCOPED_TRACE(test.name);
        media::Player player(PlaybackFiles::url(test.name));
        auto item = player.currentItem();
        ASSERT_EQ(item->status(), media::PlayerItem::Status::readyToPlay);
        EXPECT_EQ(item->hasVideo(), test.pictures);
        EndReports ends(item.get());
        std::atomic<int> newPictures{0};
        auto observation = player.frameSource()->observeFrames([&] { ++newPictures; });

        const auto start = listener.mark();
        const auto started = std::chrono::steady_clock::now();
        player.play();
        EXPECT_EQ(player.rate(), 1.0f);
        ASSERT_TRUE(waitUntil([&] { return ends.count > 0; }));
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::this_thread::sleep_for(100ms);

        EXPECT_EQ(ends.count, 1);
        // The end arrives no sooner than the item's length in wall-clock time, with 50 ms of
        // slack, so playback is paced and not run as fast as decoding allows.
        EXPECT_GE(took, item->duration().seconds() - 0.05) << "time runs at the rate of the clock";
        EXPECT_EQ(player.rate(), 0.0f) << "the player pauses at the end";
        EXPECT_EQ(player.currentTime(), item->duration());
        EXPECT_GT(listener.soundSecondsSince(start), item->duration().seconds() * 0.7);
        if (test.pictures) {
            // One second at 25 pictures a second gives about 25 new frames; 10 leaves room for
            // slow machines.
            EXPECT_GT(newPictures, 10) << "25 pictures a second";
            EXPECT_TRUE(isBlue(centreColour(player))) << "the last picture stays";
        } else {
            EXPECT_EQ(player.frameSource()->currentFrame(), nullptr);
        }

        // Played again from the start after a seek; without one, the end comes again at once.
        player.play();
        // play() at the end reaches the end again at once, which makes the second report. Only
        // after seeking to zero does playback run from the start, and it is paused before a third
        // end can occur.
        ASSERT_TRUE(waitUntil([&] { return ends.count == 2; }));
        player.seek(media::Time::zero());
        player.play();
        EXPECT_TRUE(waitUntil([&] { return player.currentTime().seconds() > 0.1; }));
        EXPECT_EQ(player.rate(), 1.0f);
        player.pause();
        EXPECT_EQ(ends.count, 2);
    }
}

TEST_F(PlaybackTest, ASeekShowsThePictureAtThatTimeAlsoWhilePaused) {
    media::Player player(PlaybackFiles::url("movie.mp4"));
    ASSERT_TRUE(waitUntil([&] { return player.frameSource()->currentFrame() != nullptr; }));
    EXPECT_TRUE(isRed(centreColour(player))) << "the first picture shows before play";
    EXPECT_EQ(player.frameSource()->currentFrame()->width(), 160);

    // 0.75 s at timescale 600 is exactly 450/600. That falls in the blue half, which starts at 0.5
    // s.
    player.seek(media::Time::makeWithSeconds(0.75, 600));
    EXPECT_EQ(player.currentTime(), media::Time(450, 600));
    ASSERT_TRUE(waitUntil([&] { return isBlue(centreColour(player)); }));
    player.seek(media::Time::makeWithSeconds(0.25, 600));
    ASSERT_TRUE(waitUntil([&] { return isRed(centreColour(player)); }));
    // The movie is 1 s long, so a seek to 5 s is clamped to the item's length and does not start
    // playback.
    player.seek(media::Time::makeWithSeconds(5, 600));
    EXPECT_EQ(player.currentTime(), player.currentItem()->duration()) << "held to the item's length";
    EXPECT_EQ(player.rate(), 0.0f);
}

TEST_F(PlaybackTest, APictureStoredTurnedIsShownUpright) {
    media::Player player(PlaybackFiles::url("turned.mov"));
    // The rotation tag written by make() is reported as a 90-degree turn.
    EXPECT_EQ(player.currentItem()->rotation(), 90);
    ASSERT_TRUE(waitUntil([&] { return player.frameSource()->currentFrame() != nullptr; }));
    auto picture = player.frameSource()->currentFrame();
    // The 160 × 120 stored picture is delivered turned, so width and height swap.
    ASSERT_EQ(picture->width(), 120);
    ASSERT_EQ(picture->height(), 160);
    // A quarter turn clockwise brings the left side to the top.
    EXPECT_TRUE(isRed(picture->pixel(60, 20)));
    EXPECT_TRUE(isBlue(picture->pixel(60, 140)));
}

// The screen tells the player the size it draws the picture at; the player then makes the
// picture that size (its shape and its turn kept), also while paused, and never larger than the
// movie's own.
TEST_F(PlaybackTest, ThePictureIsMadeAtTheSizeTheScreenDrawsIt) {
    struct Case {
        const char* file;
        int width;  // upright
        int height;
    };
    // The expected sizes are upright, after any turn.
    for (const Case& movie : {Case{"movie.mp4", 160, 120}, Case{"turned.mov", 120, 160}}) {
        SCOPED_TRACE(movie.file);
        media::Player player(PlaybackFiles::url(movie.file));
        auto frames = player.frameSource();
        auto pictureIs = [&](int width, int height) {
            auto picture = frames->currentFrame();
            return picture && picture->width() == width && picture->height() == height;
        };
        ASSERT_TRUE(waitUntil([&] { return pictureIs(movie.width, movie.height); }));

        // At half size the turned movie is 60 × 80. The pixels at (30, 10) and (30, 70) are the
        // same points as in the upright test, halved.
        frames->drawnAtPixelSize(movie.width / 2, movie.height / 2);
        ASSERT_TRUE(waitUntil([&] { return pictureIs(movie.width / 2, movie.height / 2); }));
        if (movie.width < movie.height) {
            // A quarter turn clockwise brings the left side to the top.
            auto picture = frames->currentFrame();
            EXPECT_TRUE(isRed(picture->pixel(30, 10)));
            EXPECT_TRUE(isBlue(picture->pixel(30, 70)));
        } else {
            EXPECT_TRUE(isRed(centreColour(player)));
        }

        // Asking for four times the size returns the movie's own size, because the picture is
        // never scaled up.
        frames->drawnAtPixelSize(movie.width * 4, movie.height * 4);
        ASSERT_TRUE(waitUntil([&] { return pictureIs(movie.width, movie.height); }));
    }
}

// Runs the preroll coroutine on the shared pool and blocks on the future until it yields. get()
// rethrows anything the coroutine throws.
bool prerolled(media::Player& player) {
    return asio::co_spawn(concurrency::sharedPool(), player.preroll(), asio::use_future).get();
}

// A preroll readies the item before anything plays: the first picture is there for a view, the
// sound output is open and the sound ahead decoded. Seeking to the start and playing, as a
// caller that shows the result does next, keeps all of it.
TEST_F(PlaybackTest, APrerollReadiesTheItemToStartAtOnce) {
    // A player with no item, and one whose item failed to open, both report a failed preroll.
    media::Player empty;
    EXPECT_FALSE(prerolled(empty)) << "no item";
    media::Player failed(PlaybackFiles::url("notes.txt"));
    EXPECT_FALSE(prerolled(failed)) << "an item that cannot be opened";

    media::Player player(PlaybackFiles::url("movie.mp4"));
    ASSERT_TRUE(prerolled(player));
    EXPECT_TRUE(isRed(centreColour(player))) << "the first picture, without waiting for it";
    EXPECT_EQ(media::AudioOutput::shared().driverName(), "disk") << "the output is open";
    EXPECT_EQ(player.rate(), 0.0f);
    EXPECT_EQ(player.currentTime(), media::Time::zero());

    // framesDecoded() is a process-wide count. An unchanged value across the seek and the second
    // preroll shows that the readied state was reused.
    const auto decoded = media::decoding::StreamDecoder::framesDecoded();
    player.seek(media::Time::zero());
    ASSERT_TRUE(prerolled(player));
    EXPECT_EQ(media::decoding::StreamDecoder::framesDecoded(), decoded) << "nothing is decoded again";

    EndReports ends(player.currentItem().get());
    const auto start = listener.mark();
    player.play();
    ASSERT_TRUE(waitUntil([&] { return ends.count > 0; }));
    // More than 70% of the 1 s sound is heard from a start that was already prerolled.
    EXPECT_GT(listener.soundSecondsSince(start), 0.7);
}

TEST_F(PlaybackTest, AnItemThatCannotBeOpenedPlaysNothing) {
    // missing.mp4 is never created, and notes.txt is text, so both items fail to open.
    for (const char* name : {"missing.mp4", "notes.txt"}) {
        SCOPED_TRACE(name);
        media::Player player(PlaybackFiles::url(name));
        auto item = player.currentItem();
        EXPECT_EQ(item->status(), media::PlayerItem::Status::failed);
        ASSERT_TRUE(item->error().has_value());
        EXPECT_EQ(item->error()->code(), media::MediaError::cannotOpen);
        EndReports ends(item.get());
        const auto start = listener.mark();
        player.play();
        // If play() did start anything, 200 ms is long enough for time, pictures, sound or an end
        // report to appear.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(player.currentTime(), media::Time::zero());
        EXPECT_EQ(player.frameSource()->currentFrame(), nullptr);
        EXPECT_EQ(ends.count, 0);
        EXPECT_EQ(listener.soundSecondsSince(start), 0.0);
    }
}

// A player can start with no item, and replacing the item swaps the picture shown.
TEST_F(PlaybackTest, ReplacingTheItemChangesThePictureAndNoItemShowsNone) {
    media::Player player;
    EXPECT_EQ(player.currentItem(), nullptr);
    player.replaceCurrentItem(std::make_shared<media::PlayerItem>(PlaybackFiles::url("movie.mp4")));
    ASSERT_TRUE(waitUntil([&] { return isRed(centreColour(player)); }));
    player.replaceCurrentItem(std::make_shared<media::PlayerItem>(PlaybackFiles::url("turned.mov")));
    // A width of 120 identifies the turned movie's upright picture, which tells it apart from the
    // 160-wide one shown before.
    ASSERT_TRUE(waitUntil([&] {
        auto picture = player.frameSource()->currentFrame();
        return picture && picture->width() == 120;
    }));
    player.replaceCurrentItem(nullptr);
    ASSERT_TRUE(waitUntil([&] { return player.frameSource()->currentFrame() == nullptr; }));
}

}  // namespace
