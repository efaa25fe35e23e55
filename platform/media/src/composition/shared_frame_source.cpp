/*
 * Lets readers of the same file and stream share one decoder and a short window of decoded frames.
 * A Reader joins a source through a process-wide registry and asks frameAt for the frame at its
 * position. frameAt hands back a reference to a kept frame, decodes the next one itself, waits for
 * the slowest reader, or answers letGo; the reader then moves to a private source. Each source's
 * state is guarded by its mutex_, and moved_ is signalled whenever a reader moves or leaves or a
 * frame is decoded.
 */
#include "shared_frame_source.hpp"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "export_decoding.hpp"

namespace media::composition {

namespace {

// The sources being read now, by file and stream.
struct Registry {
    // Guards only the map; each source guards its own state.
    std::mutex mutex;
    std::map<std::pair<std::filesystem::path, int>, std::weak_ptr<SharedFrameSource>> sources;
};

Registry& registry() {
    static auto* shared = new Registry;  // never destroyed: readers may end during exit
    return *shared;
}

double frameLengthOf(const AVStream& stream) {
    const AVRational rate = stream.avg_frame_rate;
    // The length is the inverse of the average rate, ≈0.0334 s for 30000/1001. Without a usable
    // rate it falls back to 1/30 s.
    return rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
}

}  // namespace

SharedFrameSource::Reader::Reader(std::filesystem::path path, int streamIndex)
    : path_(std::move(path)), streamIndex_(streamIndex), source_(join(path_, streamIndex_, *this)) {}

SharedFrameSource::Reader::~Reader() { source_->leave(*this); }

// After a switch the loop asks again at the same position_. The new source starts at 0, so it
// decodes and drops the first position_ frames on the way.
bool SharedFrameSource::Reader::next(AVFrame* frame, double& seconds) {
    while (true) {
        switch (source_->frameAt(*this, position_, frame, seconds)) {
            case Outcome::frame:
                ++position_;
                return true;
            case Outcome::end:
                return false;
            case Outcome::letGo: {
                // Reads on alone: its own decoder goes through the frames before its place again.
                auto own = std::make_shared<SharedFrameSource>(path_, streamIndex_);
                own->add(*this);
                source_->leave(*this);
                source_ = std::move(own);
                break;
            }
        }
    }
}

// frameLength_ is read from decoder_, which is declared first and so built first.
SharedFrameSource::SharedFrameSource(const std::filesystem::path& path, int streamIndex)
    : decoder_(path, streamIndex, exportDecoding()), frameLength_(frameLengthOf(decoder_.stream())) {}

std::shared_ptr<SharedFrameSource> SharedFrameSource::join(const std::filesystem::path& path, int streamIndex,
                                                           const Reader& reader) {
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    // Entries whose sources are gone are pruned on each join, so the map does not keep growing.
    std::erase_if(shared.sources, [](const auto& entry) { return entry.second.expired(); });
    auto& entry = shared.sources[{path, streamIndex}];
    if (auto source = entry.lock()) {
        std::lock_guard sourceLock(source->mutex_);
        // Only a source that has dropped nothing and has not failed can take a reader at position
        // 0. Otherwise a new source takes over the entry, while existing readers keep the old one
        // alive through their shared_ptr.
        if (source->firstKept_ == 0 && !source->failure_) {
            source->readers_[&reader] = 0;
            return source;
        }
    }
    auto source = std::make_shared<SharedFrameSource>(path, streamIndex);
    source->add(reader);
    entry = source;
    return source;
}

void SharedFrameSource::add(const Reader& reader) {
    std::lock_guard lock(mutex_);
    readers_[&reader] = 0;
}

void SharedFrameSource::leave(const Reader& reader) {
    std::lock_guard lock(mutex_);
    readers_.erase(&reader);
    dropPassedFrames();
    moved_.notify_all();
}

SharedFrameSource::Outcome SharedFrameSource::frameAt(const Reader& reader, std::int64_t position, AVFrame* into,
                                                      double& seconds) {
    std::unique_lock lock(mutex_);
    const auto place = readers_.find(&reader);
    // letGo when another thread has removed this reader, or its frame has already been dropped.
    if (place == readers_.end() || position < firstKept_) return Outcome::letGo;
    // Recording the move can free frames and wake a reader that is waiting for room.
    if (place->second != position) {
        place->second = position;
        dropPassedFrames();
        moved_.notify_all();
    }
    while (firstKept_ + static_cast<std::int64_t>(kept_.size()) <= position) {
        if (failure_) std::rethrow_exception(failure_);
        if (ended_) return Outcome::end;
        // The lock is released while waiting, so another thread may have decoded the frame
        // meanwhile.
        if (!waitForRoom(lock, reader, position)) return Outcome::letGo;
        if (firstKept_ + static_cast<std::int64_t>(kept_.size()) > position) break;  // another reader decoded it
        decodeNext();
        dropPassedFrames();
    }
    const Kept& kept = kept_[static_cast<std::size_t>(position - firstKept_)];
    // The reference shares the frame's buffers, so the caller keeps the data even after the frame
    // is popped here.
    if (av_frame_ref(into, kept.frame.get()) < 0) throw std::bad_alloc();
    seconds = kept.seconds;
    return Outcome::frame;
}

bool SharedFrameSource::waitForRoom(std::unique_lock<std::mutex>& lock, const Reader& reader, std::int64_t position) {
    auto roomOrLetGo = [&] {
        return !readers_.contains(&reader) || kept_.size() < kKeptFrames ||
               firstKept_ + static_cast<std::int64_t>(kept_.size()) > position;
    };
    while (!roomOrLetGo()) {
        // For example, with a fast reader at 30, a slow one at 6 and frames 6–29 kept, the fast
        // one waits. If the slow one is still at 6 after kPatience, every reader at 6 is removed
        // and frames up to 30 are dropped.
        const std::int64_t slowest = slowestPosition();
        if (moved_.wait_for(lock, kPatience, roomOrLetGo)) break;
        // The slowest reader moved, so it is waited on again with fresh patience.
        if (slowestPosition() != slowest) continue;
        // The slowest reader has not moved for a long while: the others go on without it.
        std::erase_if(readers_, [&](const auto& entry) { return entry.second == slowest; });
        dropPassedFrames();
    }
    return readers_.contains(&reader);
}

// Runs with the mutex held, so other readers are blocked while a frame decodes.
void SharedFrameSource::decodeNext() {
    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    bool decoded = false;
    try {
        decoded = decoder_.next(frame.get());
    } catch (...) {
        // Stored so other readers rethrow it from frameAt, and join will not hand out this source
        // again.
        failure_ = std::current_exception();
        throw;
    }
    if (!decoded) {
        ended_ = true;
        return;
    }
    // A frame without a time follows the one before it by a frame's length.
    lastSeconds_ = decoder_.seconds(*frame, decodedAny_ ? lastSeconds_ + frameLength_ : 0);
    decodedAny_ = true;
    kept_.push_back({std::move(frame), lastSeconds_});
    // Another reader may have been waiting for this frame.
    moved_.notify_all();
}

std::int64_t SharedFrameSource::slowestPosition() const {
    // Starts one past the last kept frame, so with no readers every kept frame counts as passed.
    std::int64_t slowest = firstKept_ + static_cast<std::int64_t>(kept_.size());
    for (const auto& [reader, position] : readers_) slowest = std::min(slowest, position);
    return slowest;
}

void SharedFrameSource::dropPassedFrames() {
    // The first frames stay while there is room, so that a reader that starts a moment later
    // can still join from the start.
    const std::int64_t slowest = slowestPosition();
    // At the start nothing is dropped until 24 frames are kept. After the first drop, firstKept_
    // is above 0 and frames go as soon as every reader has passed them.
    while (!kept_.empty() && firstKept_ < slowest && (firstKept_ > 0 || kept_.size() >= kKeptFrames)) {
        kept_.pop_front();
        ++firstKept_;
    }
}

}  // namespace media::composition
