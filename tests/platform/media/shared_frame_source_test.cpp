#include <vector>

#include <gtest/gtest.h>

#include "../src/composition/shared_frame_source.hpp"
#include "movie_fixtures.hpp"

namespace media::composition {
namespace {

struct Read {
    std::vector<double> seconds;
};

// Reads the next `count` frames (fewer at the end of the stream) and their times.
Read readFrames(SharedFrameSource::Reader& reader, int count) {
    Read read;
    capture::FramePtr frame(av_frame_alloc());
    double seconds = 0;
    while (count-- > 0 && reader.next(frame.get(), seconds)) {
        read.seconds.push_back(seconds);
        av_frame_unref(frame.get());
    }
    return read;
}

class SharedFrameSourceTest : public ::testing::Test {
protected:
    void SetUp() override { testing::makeQuadrantMovie(movie_, 64, 48, 2, false); }

    testing::TemporaryDirectory folder_;
    std::filesystem::path movie_ = folder_ / "source.mp4";
};

// Readers in step share the decoding; one that stopped reading holds the other up only for a
// while, and then reads on alone with the same frames and times.
TEST_F(SharedFrameSourceTest, AReaderThatStopsIsLetGoAndReadsOnAlone) {
    const std::uint64_t before = decoding::StreamDecoder::framesDecoded();
    SharedFrameSource::Reader ahead(movie_, 0);
    SharedFrameSource::Reader behind(movie_, 0);
    const Read first = readFrames(behind, 5);
    const Read all = readFrames(ahead, 1000);
    ASSERT_EQ(all.seconds.size(), 60u);
    EXPECT_EQ(decoding::StreamDecoder::framesDecoded() - before, 60u);

    const Read rest = readFrames(behind, 1000);
    ASSERT_EQ(first.seconds.size() + rest.seconds.size(), 60u);
    std::vector<double> seen = first.seconds;
    seen.insert(seen.end(), rest.seconds.begin(), rest.seconds.end());
    EXPECT_EQ(seen, all.seconds);
    // Alone, the reader that was let go decoded the stream again up to where it is.
    EXPECT_EQ(decoding::StreamDecoder::framesDecoded() - before, 120u);
}

// A reader that starts once the others have passed the start decodes for itself.
TEST_F(SharedFrameSourceTest, AReaderThatStartsLateReadsFromTheStart) {
    SharedFrameSource::Reader early(movie_, 0);
    const Read passed = readFrames(early, 40);
    SharedFrameSource::Reader late(movie_, 0);
    const Read fromStart = readFrames(late, 40);
    EXPECT_EQ(fromStart.seconds, passed.seconds);
}

}  // namespace
}  // namespace media::composition
