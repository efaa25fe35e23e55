/*
 * Checks how a composition track places inserted source ranges: what follows the insertion point
 * moves later, a segment the point falls into is split in two, and a gap before the point stays
 * empty. It also checks which insertions a track refuses with MediaError. It checks that track
 * identifiers count up from 1 or can be chosen when free and positive, and that a composition
 * lasts until its latest track ends. Segments are compared by the source file's last path
 * component and by their target and source ranges.
 */
#include <gtest/gtest.h>

#include "media/composition.hpp"
#include "media/media_error.hpp"

namespace media {
namespace {

// Tracks of assets that are never opened: a composition only notes what it inserts.
AssetTrack trackOf(const std::string& name, MediaType type, double seconds) {
    AssetTrackInfo info;
    info.trackID = 1;
    info.mediaType = type;
    info.streamIndex = 0;
    // Only video tracks get a natural size (640x480); other types get an empty size.
    info.naturalSize = type == MediaType::video ? graphics::Size{640, 480} : graphics::Size{};
    // Each track's media starts at zero and lasts the given number of seconds, at the same
    // timescale of 600 that seconds() uses.
    info.timeRange = TimeRange(Time::zero(), Time::makeWithSeconds(seconds, 600));
    return AssetTrack(Asset::make(foundation::URL::fileURL("/sources/" + name)), info);
}

// All times in these tests are built at timescale 600, so equal seconds built here and in trackOf
// compare equal.
Time seconds(double value) { return Time::makeWithSeconds(value, 600); }
// A range given by its start and length, so span(3, 2) runs from 3 s to 5 s.
TimeRange span(double start, double length) { return TimeRange(seconds(start), seconds(length)); }

// One expected segment: the source file's name, where the segment lands in the track, and which
// part of the source it plays.
struct Placed {
    std::string source;
    TimeRange target;
    TimeRange sourceRange;
};

// The size check is an ASSERT so the loop never indexes past the real segments; each mismatch
// names its index and the range's description.
void expectSegments(const CompositionTrack& track, const std::vector<Placed>& expected) {
    ASSERT_EQ(track.segments().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const CompositionTrackSegment& segment = track.segments()[index];
        EXPECT_EQ(segment.source.asset()->url().lastPathComponent(), expected[index].source) << index;
        EXPECT_EQ(segment.target, expected[index].target) << index << ": " << segment.target.description();
        EXPECT_EQ(segment.sourceRange, expected[index].sourceRange) << index << ": " << segment.sourceRange.description();
    }
}

// In the "inside" case, inserting at 1 s splits a's 0–3 s: the first second stays, and the
// remaining two are moved 2 s later to 3–5 s while still playing a's 1–3 s. After a gap at 5 s,
// 3–5 s stays empty and has no segment.
TEST(CompositionTrackTest, InsertingMovesWhatFollowsAndSplitsWhatItFallsInto) {
    const AssetTrack a = trackOf("a.mov", MediaType::audio, 10);
    const AssetTrack b = trackOf("b.wav", MediaType::audio, 10);
    struct Case {
        const char* name;
        double at;
        std::vector<Placed> expected;
    };
    // Each case starts from a's first 3 s at 0 and inserts b's first 2 s.
    for (const Case& example : std::vector<Case>{
             {"at the end", 3, {{"a.mov", span(0, 3), span(0, 3)}, {"b.wav", span(3, 2), span(0, 2)}}},
             {"at the start", 0, {{"b.wav", span(0, 2), span(0, 2)}, {"a.mov", span(2, 3), span(0, 3)}}},
             {"inside",
              1,
              {{"a.mov", span(0, 1), span(0, 1)}, {"b.wav", span(1, 2), span(0, 2)}, {"a.mov", span(3, 2), span(1, 2)}}},
             {"after a gap", 5, {{"a.mov", span(0, 3), span(0, 3)}, {"b.wav", span(5, 2), span(0, 2)}}},
         }) {
        SCOPED_TRACE(example.name);
        CompositionTrack track(1, MediaType::audio);
        track.insertTimeRange(span(0, 3), a, Time::zero());
        track.insertTimeRange(span(0, 2), b, seconds(example.at));
        expectSegments(track, example.expected);
        // The track lasts until its last segment ends, e.g. 3 + 2 = 5 s in the "inside" case.
        EXPECT_EQ(track.duration(), example.expected.back().target.end());
    }
}

// A video track refuses sound, a source range that starts at the media's 4 s end, and a negative
// insertion time, and none of these refusals adds a segment.
TEST(CompositionTrackTest, RefusesWhatItCannotHold) {
    CompositionTrack track(1, MediaType::video);
    const AssetTrack picture = trackOf("picture.mov", MediaType::video, 4);
    const AssetTrack sound = trackOf("sound.wav", MediaType::audio, 4);

    EXPECT_THROW(track.insertTimeRange(span(0, 1), sound, Time::zero()), MediaError);
    EXPECT_THROW(track.insertTimeRange(span(4, 1), picture, Time::zero()), MediaError);
    EXPECT_THROW(track.insertTimeRange(span(0, 1), picture, seconds(-1)), MediaError);
    EXPECT_TRUE(track.segments().empty());

    // A range that runs past the media's end is taken (the picture holds, the sound is silent).
    track.insertTimeRange(span(0, 6), picture, Time::zero());
    // Six seconds taken from four seconds of media still make the track 6 s long.
    EXPECT_EQ(track.duration(), seconds(6));
    // An empty range changes nothing.
    track.insertTimeRange(span(1, 0), picture, seconds(2));
    // A zero-length range at 2 s neither adds a segment nor splits the existing one.
    EXPECT_EQ(track.segments().size(), 1u);
}

TEST(CompositionTest, TrackIdentifiersAreUniqueAndAFreeOneIsOffered) {
    Composition composition;
    const auto first = composition.addMutableTrack(MediaType::video);
    const auto second = composition.addMutableTrack(MediaType::audio);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->trackID(), 1);
    EXPECT_EQ(second->trackID(), 2);
    const auto chosen = composition.addMutableTrack(MediaType::audio, 7);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->trackID(), 7);
    // A taken identifier (7) or a negative one gives a null track rather than an exception.
    EXPECT_EQ(composition.addMutableTrack(MediaType::video, 7), nullptr);
    EXPECT_EQ(composition.addMutableTrack(MediaType::video, -3), nullptr);
    EXPECT_EQ(composition.track(7), chosen);
    EXPECT_EQ(composition.tracks(MediaType::audio).size(), 2u);

    first->insertTimeRange(span(0, 2), trackOf("picture.mov", MediaType::video, 2), Time::zero());
    chosen->insertTimeRange(span(0, 3), trackOf("sound.wav", MediaType::audio, 5), seconds(1));
    // The picture ends at 2 s, and the sound inserted at 1 s for 3 s ends at 4 s; the composition
    // takes the later end.
    EXPECT_EQ(composition.duration(), seconds(4));
}

}  // namespace
}  // namespace media
