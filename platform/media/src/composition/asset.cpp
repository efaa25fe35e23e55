/*
 * Reads a media file's audio and video streams into a shared, immutable summary, and serves that
 * summary to coroutine loads. Each Asset owns a LoadState that is shared with every load it
 * starts. The first load to reach the shared pool reads the file under the state's mutex and
 * records either the contents or the exception; every later load, or one that raced it, answers
 * from that record. The duration and track queries are built on load, and an AssetTrack answers
 * its own queries from the AssetTrackInfo it was made with, without reading the file again.
 */
#include "media/asset.hpp"

#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include <asio/post.hpp>

extern "C" {
#include <libavutil/display.h>
}

#include "../capture/ffmpeg.hpp"
#include "../decoding/stream_decoder.hpp"
#include "concurrency/actor.hpp"
#include "concurrency/continuation.hpp"
#include "media/media_error.hpp"
#include "ready_value.hpp"

namespace media {

// Built once by readContents and then shared only as const, so any number of loads can hold it
// without locking.
struct Asset::Contents {
    Time duration;
    std::vector<AssetTrackInfo> tracks;
};

// The file is read once; every load after the first answers from here (a failure included).
struct Asset::LoadState {
    std::mutex mutex;
    // Becomes true exactly once, after the first read ends. From then on contents and error never
    // change.
    bool loaded = false;
    std::shared_ptr<const Contents> contents;
    std::exception_ptr error;

    // The fast path, tried before going to the pool. It gives nullopt until the first read has
    // finished; after that it either rethrows the stored failure or returns the contents, so a
    // file that failed to read is never read again.
    std::optional<std::shared_ptr<const Contents>> loadedContents() {
        std::lock_guard lock(mutex);
        if (!loaded) return std::nullopt;
        if (error) std::rethrow_exception(error);
        return contents;
    }
};

namespace {

constexpr std::int32_t kMicrosecondTimescale = 1'000'000;

// A stream's length as a media time in its own time base when that is 1/n, else in microseconds.
std::optional<Time> streamDuration(const AVStream& stream) {
    // AV_NOPTS_VALUE means the stream's length is unknown, and a negative length is treated the
    // same way.
    if (stream.duration == AV_NOPTS_VALUE || stream.duration < 0) return std::nullopt;
    const AVRational base = stream.time_base;
    // A time base of 1/90000 keeps the length exact, as Time(duration, 90000). A base such as
    // 1001/30000 is rescaled instead: 1000 ticks become av_rescale_q(1000, 1001/30000, 1/1000000),
    // which is 33'366'667 µs.
    if (base.num == 1 && base.den > 0) return Time(stream.duration, base.den);
    return Time(av_rescale_q(stream.duration, base, AVRational{1, kMicrosecondTimescale}), kMicrosecondTimescale);
}

graphics::AffineTransform preferredTransform(const AVStream& stream, graphics::Size naturalSize) {
    std::size_t size = 0;
    const auto* matrix = reinterpret_cast<const std::int32_t*>(
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size));
    // When the stream has no display matrix, or one too short for nine entries, the
    // default-constructed transform is used.
    if (!matrix || size < 9 * sizeof(std::int32_t)) return {};
    // The display matrix holds a, b, c, d as 16.16 fixed-point numbers in the order of a movie
    // file's track header. Its translation is left out: the turned picture is moved so that it
    // starts at the origin, as a phone's recording carries it.
    constexpr double fixedOne = 65536.0;
    // Entries 0, 1, 3 and 4 of the 3×3 matrix give a, b, c and d. For example, the entries 0,
    // 65536, -65536 and 0 become a=0, b=1, c=-1 and d=0.
    graphics::AffineTransform turn{matrix[0] / fixedOne, matrix[1] / fixedOne, matrix[3] / fixedOne,
                                   matrix[4] / fixedOne, 0, 0};
    // A matrix with a zero determinant would collapse the picture, so the default transform is
    // used instead.
    if (turn.a * turn.d - turn.b * turn.c == 0) return {};
    const graphics::Rect shown = turn.apply(graphics::Rect(0, 0, naturalSize.width, naturalSize.height));
    // The translation is the negated minimum corner of the turned rectangle, so the turned
    // picture's bounds start at zero.
    turn.tx = -shown.minX();
    turn.ty = -shown.minY();
    return turn;
}

// Throws MediaError cannotOpen for a URL that is not a file URL; openMediaFile is given the same
// code to use on failure.
std::shared_ptr<const Asset::Contents> readContents(const foundation::URL& url) {
    if (!url.isFileURL()) {
        throw MediaError(MediaError::cannotOpen, "Cannot open " + url.absoluteString() + ": not a file");
    }
    const capture::InputContextPtr input = decoding::openMediaFile(url.path(), MediaError::cannotOpen);

    auto contents = std::make_shared<Asset::Contents>();
    std::optional<Time> longest;
    for (unsigned index = 0; index < input->nb_streams; ++index) {
        const AVStream& stream = *input->streams[index];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) continue;  // cover art, not a track

        AssetTrackInfo info;
        // Track IDs are the stream index plus one, so the IDs keep gaps for skipped streams. For
        // example, streams ordered video, subtitle, audio give track IDs 1 and 3.
        info.trackID = static_cast<TrackID>(index + 1);
        info.streamIndex = static_cast<int>(index);
        info.mediaType = type == AVMEDIA_TYPE_VIDEO ? MediaType::video : MediaType::audio;
        if (info.mediaType == MediaType::video) {
            info.naturalSize = {static_cast<double>(stream.codecpar->width),
                                static_cast<double>(stream.codecpar->height)};
            info.preferredTransform = preferredTransform(stream, info.naturalSize);
        }
        std::optional<Time> length = streamDuration(stream);
        // A stream of unknown length falls back to the container's duration, which is counted in
        // AV_TIME_BASE units of microseconds.
        if (!length && input->duration != AV_NOPTS_VALUE && input->duration > 0) {
            length = Time(input->duration, kMicrosecondTimescale);
        }
        // When no length is known at all, the track gets an empty range at zero.
        info.timeRange = TimeRange(Time::zero(), length.value_or(Time::zero()));
        if (!longest || info.timeRange.duration() > *longest) longest = info.timeRange.duration();
        contents->tracks.push_back(info);
    }
    // This applies only when there is no audio or video track; otherwise the longest track sets
    // the duration, even when that is zero.
    if (!longest && input->duration != AV_NOPTS_VALUE && input->duration > 0) {
        longest = Time(input->duration, kMicrosecondTimescale);
    }
    contents->duration = longest.value_or(Time::zero());
    return contents;
}

}  // namespace

Asset::Asset(foundation::URL url) : url_(std::move(url)), state_(std::make_shared<LoadState>()) {}

Asset::~Asset() = default;

// Assets are owned by shared_ptr, because loadTracks calls shared_from_this.
std::shared_ptr<Asset> Asset::make(foundation::URL url) { return std::shared_ptr<Asset>(new Asset(std::move(url))); }

namespace {

// The loads are coroutines that get what they need when they are called (never `this`), so
// an asset dropped before or while a load waits leaves the load intact.

using LoadedContents = std::shared_ptr<const Asset::Contents>;

template <typename State>
asio::awaitable<LoadedContents> loadContents(std::shared_ptr<State> state, foundation::URL url) {
    // When the asset is already loaded, this answers on the caller's executor without a trip to
    // the pool.
    if (auto contents = state->loadedContents()) co_return *contents;

    // Opening a file blocks: it happens on the shared pool, and the caller resumes on its own
    // executor.
    auto body = [state, url](concurrency::CheckedContinuation<LoadedContents> done) {
        // The pool task checks loaded again under the lock. Two loads that both missed the fast
        // path therefore read the file only once: the second waits on the mutex and takes the
        // first one's result.
        asio::post(concurrency::sharedPool(), [state, url, done] {
            LoadedContents contents;
            std::exception_ptr error;
            {
                std::lock_guard lock(state->mutex);
                if (!state->loaded) {
                    try {
                        state->contents = readContents(url);
                    } catch (...) {
                        state->error = std::current_exception();
                    }
                    state->loaded = true;
                }
                contents = state->contents;
                error = state->error;
            }
            // Resumption happens after the lock is released, so a resumed caller never runs while
            // holding the state's mutex.
            if (error) {
                done.resumeThrowing(error);
            } else {
                done.resume(contents);
            }
        });
    };
    auto wait = concurrency::withCheckedContinuation<LoadedContents>(std::move(body));
    co_return co_await std::move(wait);
}

asio::awaitable<Time> durationOf(asio::awaitable<LoadedContents> loading) {
    const LoadedContents contents = co_await std::move(loading);
    co_return contents->duration;
}

// Each AssetTrack keeps a shared_ptr to its asset, so the asset stays alive as long as any of its
// tracks does.
asio::awaitable<std::vector<AssetTrack>> tracksOf(std::shared_ptr<const Asset> asset,
                                                  asio::awaitable<LoadedContents> loading,
                                                  std::optional<MediaType> type) {
    const LoadedContents contents = co_await std::move(loading);
    std::vector<AssetTrack> tracks;
    for (const AssetTrackInfo& info : contents->tracks) {
        if (!type || info.mediaType == *type) tracks.emplace_back(asset, info);
    }
    co_return tracks;
}

}  // namespace

// Named arguments throughout: g++ 12 mishandles prvalue arguments of coroutines.
asio::awaitable<std::shared_ptr<const Asset::Contents>> Asset::load() const {
    // state_ and url_ are copied into locals and passed by value, so the coroutine frame never
    // refers to this.
    std::shared_ptr<LoadState> state = state_;
    foundation::URL url = url_;
    return loadContents(std::move(state), std::move(url));
}

asio::awaitable<Time> Asset::loadDuration() const {
    auto loading = load();
    return durationOf(std::move(loading));
}

asio::awaitable<std::vector<AssetTrack>> Asset::loadTracks() const {
    // shared_from_this throws bad_weak_ptr when the asset is not owned by a shared_ptr.
    std::shared_ptr<const Asset> self = shared_from_this();
    auto loading = load();
    return tracksOf(std::move(self), std::move(loading), std::nullopt);
}

asio::awaitable<std::vector<AssetTrack>> Asset::loadTracks(MediaType type) const {
    std::shared_ptr<const Asset> self = shared_from_this();
    auto loading = load();
    return tracksOf(std::move(self), std::move(loading), type);
}

AssetTrack::AssetTrack(std::shared_ptr<const Asset> asset, AssetTrackInfo info)
    : asset_(std::move(asset)), info_(std::move(info)) {}

asio::awaitable<graphics::Size> AssetTrack::loadNaturalSize() const {
    // The value is already complete, so the coroutine finishes without waiting.
    return composition::readyValue(info_.naturalSize);
}

asio::awaitable<graphics::AffineTransform> AssetTrack::loadPreferredTransform() const {
    return composition::readyValue(info_.preferredTransform);
}

asio::awaitable<TimeRange> AssetTrack::loadTimeRange() const { return composition::readyValue(info_.timeRange); }

std::string AssetTrack::description() const {
    return "AssetTrack(trackID: " + std::to_string(info_.trackID) +
           ", mediaType: " + std::string(mediaTypeName(info_.mediaType)) + ")";
}

// Joins the track descriptions with ", " inside square brackets; an empty vector gives "[]".
std::string describe(const std::vector<AssetTrack>& tracks) {
    std::string text = "[";
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        if (index > 0) text += ", ";
        text += tracks[index].description();
    }
    return text + "]";
}

}  // namespace media
