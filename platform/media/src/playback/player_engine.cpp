/*
 * One worker thread loads items and carries out seeks. It decodes sound about half a second ahead
 * into a PlayerSound and up to four pictures ahead into pictures_, and publishes each picture to
 * frames_ once clock_ reaches it. Calls on other threads only change item_, pendingItem_,
 * pendingSeek_, rate_, ready_, woken_ or prerolls_ under mutex_ and notify wake_. The thread picks
 * these changes up at the top of each pass. The readers, pictures_, loaded_ and shownFrame_ are
 * used only on that thread. start() must run once the engine is owned by a shared_ptr, and Player
 * calls shutdown() before letting it go.
 */
#include "player_engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/logger.hpp"
#include "foundation/notification_center.hpp"

namespace media::playback {

namespace {

// How far ahead of the time the sound is decoded, and how many pictures wait decoded.
constexpr double kSoundAhead = 0.5;
constexpr std::size_t kPicturesAhead = 4;
// The longest the thread sleeps while time runs.
constexpr auto kLongestWaitWhilePlaying = std::chrono::milliseconds(10);

double lengthOf(const PlayerItem& item) { return item.duration().seconds(); }

bool playable(const std::shared_ptr<PlayerItem>& item) {
    return item && item->status() == PlayerItem::Status::readyToPlay;
}

}  // namespace

PlayerEngine::PlayerEngine() = default;

PlayerEngine::~PlayerEngine() = default;

void PlayerEngine::start() {
    std::weak_ptr<PlayerEngine> weak = weak_from_this();
    // Both callbacks hold weak pointers, so they neither keep the engine alive nor reach it after
    // it is gone.
    sound_ = std::make_shared<PlayerSound>(clock_, [weak] {
        if (auto engine = weak.lock()) engine->interrupted();
    });
    // The picture shown is made again when the screen draws it at another size.
    frames_->onDrawnSizeChange([weak] {
        auto engine = weak.lock();
        if (!engine) return;
        {
            std::lock_guard lock(engine->mutex_);
            engine->drawnSizeChanged_ = true;
        }
        engine->wake_.notify_all();
    });
    // The thread uses the raw this pointer, which stays valid because shutdown() joins the thread.
    thread_ = std::thread([this] { run(); });
}

void PlayerEngine::shutdown() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // The join comes first, so the thread can no longer fill the sound that is stopped next. Any
    // waiting prerolls are then answered false.
    if (thread_.joinable()) thread_.join();
    AudioOutput::shared().stop(*sound_);
    abandonPrerolls();
}

std::shared_ptr<PlayerItem> PlayerEngine::currentItem() const {
    std::lock_guard lock(mutex_);
    return item_;
}

void PlayerEngine::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    {
        std::lock_guard lock(mutex_);
        // item_ changes at once for callers, while pendingItem_ tells the thread to load the item.
        // A pending seek belonged to the old item and is dropped, and the clock goes back to 0,
        // paused.
        item_ = item;
        pendingItem_ = std::move(item);
        pendingSeek_.reset();
        ready_ = false;
        clock_->pause();
        clock_->set(0);
    }
    wake_.notify_all();
    AudioOutput::shared().stop(*sound_);
    abandonPrerolls();
}

void PlayerEngine::preroll(std::function<void(bool)> done) {
    // The answer may let the last owner go before this call returns.
    const auto self = shared_from_this();
    {
        std::lock_guard lock(mutex_);
        // A preroll is queued only when the current item is ready and the engine is not quitting.
        // Otherwise it is answered false at once, outside the lock. woken_ makes the thread run a
        // pass that can complete it.
        if (playable(item_) && !quit_) {
            prerolls_.push_back(std::move(done));
            woken_ = true;
            done = nullptr;
        }
    }
    if (done) {
        done(false);
        return;
    }
    wake_.notify_all();
}

void PlayerEngine::abandonPrerolls() {
    std::vector<std::function<void(bool)>> abandoned;
    {
        std::lock_guard lock(mutex_);
        abandoned.swap(prerolls_);
    }
    for (auto& done : abandoned) done(false);
}

void PlayerEngine::completePrerolls() {
    std::vector<std::function<void(bool)>> completed;
    {
        std::lock_guard lock(mutex_);
        // Prerolls wait while a load or seek is pending or while the loaded item is not the
        // current one.
        if (pendingItem_ || pendingSeek_ || item_ != loaded_) return;
        completed.swap(prerolls_);
    }
    if (completed.empty()) return;
    // The output is opened before answering, so a play() that follows does not spend time opening
    // the device.
    if (loaded_->hasAudio()) AudioOutput::shared().prepare();
    for (auto& done : completed) done(true);
}

void PlayerEngine::play() {
    {
        std::lock_guard lock(mutex_);
        if (rate_ > 0) return;
        rate_ = 1;
        woken_ = true;
    }
    wake_.notify_all();
    startTimeWhenReady();
}

// Time runs once the item is ready and the output open: neither loading the item nor opening
// the device eats into it.
void PlayerEngine::startTimeWhenReady() {
    std::shared_ptr<PlayerItem> item;
    {
        std::lock_guard lock(mutex_);
        // The state is checked twice because prepare() runs without the lock. A pause or a new
        // item in the meantime cancels the start.
        if (rate_ == 0 || !ready_) return;
        item = item_;
    }
    const bool soundPlays = item->hasAudio();
    if (soundPlays) AudioOutput::shared().prepare();
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 0 || !ready_ || item_ != item) return;
        clock_->start();
    }
    if (soundPlays) AudioOutput::shared().start(sound_);
}

void PlayerEngine::pause() {
    {
        std::lock_guard lock(mutex_);
        if (rate_ == 0) return;
        rate_ = 0;
        clock_->pause();
    }
    AudioOutput::shared().stop(*sound_);
}

// An interruption from the sound pauses rate and clock without calling stop on the output.
void PlayerEngine::interrupted() {
    std::lock_guard lock(mutex_);
    rate_ = 0;
    clock_->pause();
}

float PlayerEngine::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

void PlayerEngine::seek(double seconds) {
    {
        std::lock_guard lock(mutex_);
        if (!playable(item_)) return;
        // NaN counts as 0, and the target is clamped to the item's length: a seek to 20 s in a
        // 12.5 s item goes to 12.5.
        const double target = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, lengthOf(*item_));
        // Equality counts only while the clock is paused, since a running clock has already moved
        // on.
        if (!clock_->isRunning() && clock_->now() == target) {
            // Already there: what is decoded stays; the thread only brings the picture up to date.
            woken_ = true;
        } else {
            clock_->set(target);
            pendingSeek_ = target;
        }
    }
    wake_.notify_all();
}

double PlayerEngine::currentTime() const {
    std::lock_guard lock(mutex_);
    if (!playable(item_)) return 0;
    // The running clock can pass the end before the thread finishes the item, so the answer is
    // clamped.
    return std::clamp(clock_->now(), 0.0, lengthOf(*item_));
}

void PlayerEngine::run() {
    bool playing = false;
    while (true) {
        std::optional<std::shared_ptr<PlayerItem>> item;
        std::optional<double> seekTarget;
        bool drawnSizeChanged = false;
        {
            std::unique_lock lock(mutex_);
            // The thread sleeps for nextWait() or until a call sets one of these flags.
            wake_.wait_for(lock, nextWait(playing),
                           [this] {
                               return quit_ || woken_ || drawnSizeChanged_ || pendingItem_.has_value() ||
                                      pendingSeek_.has_value();
                           });
            if (quit_) return;
            item = std::exchange(pendingItem_, std::nullopt);
            seekTarget = std::exchange(pendingSeek_, std::nullopt);
            woken_ = false;
            drawnSizeChanged = std::exchange(drawnSizeChanged_, false);
            playing = rate_ > 0;
        }
        if (item) {
            load(*item);
            {
                std::lock_guard lock(mutex_);
                // The new item is ready only if it is still current and no newer one is pending.
                ready_ = playable(*item) && item_ == *item && !pendingItem_;
            }
            startTimeWhenReady();
        }
        if (seekTarget) moveTo(*seekTarget);
        // After an unplayable item nothing is loaded, so there is nothing to decode or show.
        if (!loaded_) continue;
        fillSound();
        fillPictures();
        showDuePictures();
        // The picture last shown is converted again for the new drawn size.
        if (drawnSizeChanged && shownFrame_) show(std::move(shownFrame_));
        completePrerolls();
        // finishItem() may decline if the state changed meanwhile. playing is still cleared here
        // and read again from rate_ on the next pass.
        if (playing && clock_->now() >= lengthOf(*loaded_)) {
            finishItem();
            playing = false;
        }
    }
}

std::chrono::milliseconds PlayerEngine::nextWait(bool playing) const {
    // While paused the thread sleeps an hour at most, waking early on any call.
    if (!playing) return std::chrono::hours(1);  // until a call wakes the thread
    if (pictures_.empty()) return kLongestWaitWhilePlaying;
    const double untilDue = pictures_.front().time - clock_->now();
    // The thread waits until the front picture is due, for at least 1 ms and at most 10 ms. A
    // picture due in 3.4 ms gives a 3 ms wait.
    const auto wait = std::chrono::milliseconds(static_cast<long>(std::max(untilDue, 0.001) * 1000));
    return std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestWaitWhilePlaying));
}

void PlayerEngine::load(const std::shared_ptr<PlayerItem>& item) {
    pictureReader_.reset();
    soundReader_.reset();
    soundConverter_.reset();
    pictures_.clear();
    picturesEnded_ = true;
    soundEnded_ = true;
    loaded_.reset();
    shownFrame_.reset();
    // Publishing nothing blanks the screen until the new item's first picture is shown.
    frames_->publish(nullptr);
    if (!playable(item)) return;
    // The item opened when it was made; a reader that cannot open now leaves its part silent
    // or without pictures.
    try {
        if (item->hasVideo()) pictureReader_ = std::make_unique<decoding::StreamDecoder>(item->url().path(), AVMEDIA_TYPE_VIDEO, decoding::DecoderOptions{});
        if (item->hasAudio()) soundReader_ = std::make_unique<decoding::StreamDecoder>(item->url().path(), AVMEDIA_TYPE_AUDIO, decoding::DecoderOptions{});
    } catch (const std::exception& error) {
        foundation::Logger("Platform", "Player").error("The item %s cannot be read: %s", item->url().lastPathComponent(),
                                                       error);
    }
    loaded_ = item;
    // Moving to 0 shows the first picture and starts the sound from the beginning.
    moveTo(0);
}

void PlayerEngine::moveTo(double seconds) {
    if (!loaded_) return;
    sound_->reset(seconds);
    // The converter is reset so no samples from before the move are carried over.
    soundConverter_.reset();
    soundStartsAt_ = seconds;
    if (soundReader_) {
        soundReader_->seek(seconds);
        soundEnded_ = false;
    }
    pictures_.clear();
    if (!pictureReader_) return;
    pictureReader_->seek(seconds);
    picturesEnded_ = false;
    // The picture at the time: the last one that starts at or before it (or the first one).
    capture::FramePtr shown;
    while (true) {
        capture::FramePtr frame(av_frame_alloc());
        if (!frame) throw std::bad_alloc();
        if (!pictureReader_->next(frame.get())) {
            picturesEnded_ = true;
            break;
        }
        const double time = pictureReader_->seconds(*frame, seconds);
        // Frames at or before the time (within 1 ms) replace the shown one. The first later frame
        // is shown only if none came before; otherwise it is queued. For a seek to 2.0 with frames
        // at 1.96, 2.0 and 2.04, the frame at 2.0 is shown and the one at 2.04 is queued.
        if (time <= seconds + 0.001 || !shown) {
            shown = std::move(frame);
            if (time <= seconds + 0.001) continue;
            break;
        }
        pictures_.push_back({std::move(frame), time});
        break;
    }
    if (shown) show(std::move(shown));
}

void PlayerEngine::fillSound() {
    if (!soundReader_ || soundEnded_) return;
    capture::FramePtr frame(av_frame_alloc());
    if (!frame) throw std::bad_alloc();
    std::vector<float> samples;
    // Decoding continues until the buffered sound reaches half a second past the clock.
    while (sound_->bufferedUntil() < clock_->now() + kSoundAhead) {
        samples.clear();
        double time = sound_->bufferedUntil();
        if (soundReader_->next(frame.get())) {
            time = soundReader_->seconds(*frame, time);
            soundConverter_.convert(*frame, samples);
            av_frame_unref(frame.get());
        } else {
            soundConverter_.flush(samples);
            soundEnded_ = true;
        }
        // After a move the decoding starts a little before the time: that part is dropped.
        if (time < soundStartsAt_) {
            // A frame starting 0.02 s early loses 0.02 × sampleRate frames, times channelCount
            // samples, but never more than the frame holds.
            const auto early = static_cast<std::size_t>((soundStartsAt_ - time) * AudioOutput::sampleRate) *
                               AudioOutput::channelCount;
            samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(early, samples.size())));
            time = soundStartsAt_;
        }
        if (!samples.empty()) sound_->append(samples, time);
        // Once the flush after the last frame has been appended, decoding stops.
        if (soundEnded_) break;
    }
}

void PlayerEngine::fillPictures() {
    if (!pictureReader_ || picturesEnded_) return;
    while (pictures_.size() < kPicturesAhead) {
        capture::FramePtr frame(av_frame_alloc());
        if (!frame) throw std::bad_alloc();
        if (!pictureReader_->next(frame.get())) {
            picturesEnded_ = true;
            return;
        }
        // The fallback for a picture's time is the previous queued picture's time, or the clock if
        // the queue is empty.
        const double fallback = pictures_.empty() ? clock_->now() : pictures_.back().time;
        const double time = pictureReader_->seconds(*frame, fallback);
        pictures_.push_back({std::move(frame), time});
    }
}

void PlayerEngine::showDuePictures() {
    const double now = clock_->now();
    capture::FramePtr due;
    // Every picture already due is taken, but only the latest of them is shown; late ones are
    // skipped.
    while (!pictures_.empty() && pictures_.front().time <= now) {
        due = std::move(pictures_.front().frame);
        pictures_.pop_front();
    }
    if (due) show(std::move(due));
}

void PlayerEngine::show(capture::FramePtr frame) {
    // shownFrame_ keeps the decoded frame so that a change of drawn size can convert it again.
    frames_->publish(pictureConverter_.upright(*frame, loaded_->rotation(), frames_->drawnSize()));
    shownFrame_ = std::move(frame);
}

void PlayerEngine::finishItem() {
    {
        std::lock_guard lock(mutex_);
        // Finishing is refused when paused, when the item changed, or while a seek or load is
        // pending. The clock then stops exactly at the length.
        if (rate_ == 0 || item_ != loaded_ || pendingSeek_ || pendingItem_) return;
        rate_ = 0;
        clock_->pause();
        clock_->set(lengthOf(*loaded_));
    }
    AudioOutput::shared().stop(*sound_);
    // The last pictures of the item, shown at its end.
    while (!picturesEnded_) {
        fillPictures();
        // Only the newest decoded picture is kept while reading to the end. Since the clock stands
        // at the length, that final picture is due and shown.
        if (pictures_.size() > 1) pictures_.erase(pictures_.begin(), pictures_.end() - 1);
    }
    showDuePictures();
    // The notification carries the finished item as its object.
    foundation::NotificationCenter::defaultCenter().post(PlayerItem::didPlayToEndTimeNotification, loaded_.get());
}

}  // namespace media::playback
