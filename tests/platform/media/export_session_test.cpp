#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "concurrency/actor.hpp"
#include "media/asset.hpp"
#include "media/export_session.hpp"
#include "media/media_error.hpp"
#include "movie_fixtures.hpp"

namespace media {
namespace {

using testing::runOn;

template <typename T>
T await(asio::awaitable<T> work) {
    return runOn(concurrency::sharedPool().get_executor(), std::move(work));
}

class ExportSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QUIMBEL_HEVC_PRESET", "ultrafast", 1);
        testing::makeQuadrantMovie(folder_ / "source.mp4", 64, 48, 0.5, false);
    }

    // The source's picture as a composition of its own, without sound.
    std::shared_ptr<Composition> pictureOnly() {
        auto source = Asset::make(foundation::URL::fileURL(folder_ / "source.mp4"));
        const auto tracks = await(source->loadTracks(MediaType::video));
        auto composition = std::make_shared<Composition>();
        composition->addMutableTrack(MediaType::video)
            ->insertTimeRange(await(tracks.at(0).loadTimeRange()), tracks.at(0), Time::zero());
        return composition;
    }

    static MediaError::Code failureOf(ExportSession& session, const std::filesystem::path& output) {
        try {
            await(session.exportAsynchronously(foundation::URL::fileURL(output), FileType::mpeg4));
        } catch (const MediaError& error) {
            return static_cast<MediaError::Code>(error.code());
        }
        ADD_FAILURE() << "exported to " << output;
        return MediaError::exportFailed;
    }

    testing::TemporaryDirectory folder_;
};

TEST_F(ExportSessionTest, WithoutAVideoCompositionThePictureShowsAsStoredAndWithoutSound) {
    auto session = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    ASSERT_TRUE(session);
    await(session->exportAsynchronously(foundation::URL::fileURL(folder_ / "plain.mov"), FileType::mpeg4));

    const auto description = testing::probe(folder_ / "plain.mov");
    ASSERT_EQ(description["streams"].size(), 1u);
    EXPECT_EQ(description["streams"][0]["codec_name"], "hevc");
    EXPECT_EQ(description["streams"][0]["width"], 64);
    EXPECT_EQ(description["streams"][0]["height"], 48);
    const auto picture = testing::frameAt(folder_ / "plain.mov", 0.2, 64, 48);
    EXPECT_TRUE(testing::looksLike(picture.at(8, 8), testing::kRed));
    EXPECT_TRUE(testing::looksLike(picture.at(56, 40), testing::kYellow));
    // Only the finished movie is there.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              2);
}

TEST_F(ExportSessionTest, NeverReplacesAFileAndLeavesNothingBehindWhenItFails) {
    std::ofstream(folder_ / "taken.mov") << "kept";
    auto session = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    EXPECT_EQ(failureOf(*session, folder_ / "taken.mov"), MediaError::outputFileExists);
    std::stringstream contents;
    contents << std::ifstream(folder_ / "taken.mov").rdbuf();
    EXPECT_EQ(contents.str(), "kept");

    auto elsewhere = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    EXPECT_EQ(failureOf(*elsewhere, folder_ / "no-such-folder" / "movie.mov"), MediaError::exportFailed);
    EXPECT_EQ(failureOf(*elsewhere, folder_ / "again.mov"), MediaError::exportAlreadyStarted);

    // A source that vanished before the export: the picture cannot be decoded.
    auto vanished = ExportSession::make(pictureOnly(), ExportPreset::hevcHighestQuality);
    std::filesystem::rename(folder_ / "source.mp4", folder_ / "moved.mp4");
    EXPECT_EQ(failureOf(*vanished, folder_ / "vanished.mov"), MediaError::exportFailed);

    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
              2);  // the kept file and the moved source
}

TEST_F(ExportSessionTest, ACompositionWithoutAPictureCannotBeExported) {
    EXPECT_EQ(ExportSession::make(std::make_shared<Composition>(), ExportPreset::hevcHighestQuality), nullptr);
}

}  // namespace
}  // namespace media
