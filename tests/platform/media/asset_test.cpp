/*
 * Checks loading of movie and sound assets from files generated once for the whole suite: an
 * upright movie, a movie turned onto its side and a 1.5-second tone. Each asynchronous load is run
 * to completion on the shared pool through load(), then the track list, sizes, transforms,
 * durations and the errors for a missing or broken file are compared.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "concurrency/actor.hpp"
#include "media/asset.hpp"
#include "media/media_error.hpp"
#include "movie_fixtures.hpp"

namespace media {
namespace {

using testing::runOn;

// Runs the awaitable on the shared pool's executor and returns its value; an exception it throws
// reaches the caller, as the error test relies on.
template <typename T>
T load(asio::awaitable<T> work) {
    return runOn(concurrency::sharedPool().get_executor(), std::move(work));
}

class AssetTest : public ::testing::Test {
protected:
    // The fixture files are made once per suite, not per test, and folder_ lives until
    // TearDownTestSuite deletes the directory.
    static void SetUpTestSuite() {
        folder_ = new testing::TemporaryDirectory();
        testing::makeQuadrantMovie(*folder_ / "upright.mp4", 320, 180, 1, true);
        // This movie is made 180 wide and 320 high, yet its track below reports 320 by 180 with a
        // turning transform.
        testing::makeTurnedQuadrantMovie(*folder_ / "turned.mp4", 180, 320, 1);
        testing::makeTone(*folder_ / "tone.wav", 1.5);
    }
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static std::shared_ptr<Asset> asset(const std::string& name) {
        return Asset::make(foundation::URL::fileURL(*folder_ / name));
    }
    static testing::TemporaryDirectory* folder_;
};

testing::TemporaryDirectory* AssetTest::folder_ = nullptr;

TEST_F(AssetTest, AMovieHasAPictureAndASoundTrack) {
    const auto movie = asset("upright.mp4");
    const auto tracks = load(movie->loadTracks());
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(describe(tracks), "[AssetTrack(trackID: 1, mediaType: video), AssetTrack(trackID: 2, mediaType: audio)]");
    const AssetTrack& picture = tracks[0];
    EXPECT_EQ(load(picture.loadNaturalSize()), (graphics::Size{320, 180}));
    EXPECT_TRUE(load(picture.loadPreferredTransform()).isIdentity());
    EXPECT_NEAR(load(picture.loadTimeRange()).duration().seconds(), 1.0, 0.05);
    EXPECT_NEAR(load(movie->loadDuration()).seconds(), 1.0, 0.05);
    EXPECT_EQ(load(movie->loadTracks(MediaType::audio)).size(), 1u);
}

TEST_F(AssetTest, ARecordingStoredOnItsSideIsTurnedUprightFromTheOrigin) {
    const auto tracks = load(asset("turned.mp4")->loadTracks(MediaType::video));
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(load(tracks[0].loadNaturalSize()), (graphics::Size{320, 180}));
    // As a phone's portrait recording carries it: a stored pixel (x, y) shows at (180 − y, x).
    EXPECT_EQ(load(tracks[0].loadPreferredTransform()), (graphics::AffineTransform{0, 1, -1, 0, 180, 0}));
}

TEST_F(AssetTest, ASoundHasAnExactDurationAndNoPicture) {
    const auto sound = asset("tone.wav");
    // The duration of 1.5 seconds compares equal to Time(3, 2), with no tolerance.
    EXPECT_EQ(load(sound->loadDuration()), Time(3, 2));
    EXPECT_TRUE(load(sound->loadTracks(MediaType::video)).empty());
}

TEST_F(AssetTest, AMissingOrUnreadableFileFailsEveryLoad) {
    // Writes bytes that are not a movie, so one case fails to open a file that exists and the
    // other a file that is absent.
    std::ofstream(*folder_ / "garbage.mov") << "not a movie";
    for (const char* name : {"missing.mov", "garbage.mov"}) {
        SCOPED_TRACE(name);
        const auto broken = asset(name);
        try {
            load(broken->loadDuration());
            // Reached only if the load returned instead of throwing.
            FAIL() << "loaded";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.code(), MediaError::cannotOpen);
        }
        EXPECT_THROW(load(broken->loadTracks()), MediaError);
    }
}

}  // namespace
}  // namespace media
