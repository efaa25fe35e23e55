/*
 * The whole sound of a file is decoded into memory when the player is made, and the player hands
 * it to the shared AudioOutput as a Playback. The output's audio thread calls render() to copy
 * frames, to loop and to stop at the end, and then calls ended(), which passes the finish on to
 * the delegate. Playback's mutex_ guards the position, loop and play state that the caller's
 * thread and the audio thread share. delegateMutex_ separately guards the owner and the delegate.
 * The destructor stops the output before it detaches, so no finish report reaches a player that is
 * gone.
 */
#include "media/audio_player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "decoded_sound.hpp"
#include "media/audio_output.hpp"
#include "media/media_error.hpp"

namespace media {

// The sound and its position, shared with the output's audio thread.
class AudioPlayer::Playback final : public AudioOutput::Source {
public:
    Playback(AudioPlayer& owner, std::vector<float> samples)
        : samples_(std::move(samples)), frameCount_(samples_.size() / AudioOutput::channelCount), owner_(&owner) {}

    bool render(float* output, std::size_t frameCount) override {
        std::lock_guard lock(mutex_);
        if (!playing_) return true;  // paused: silent until the output takes it out
        std::size_t written = 0;
        while (written < frameCount) {
            // Each copy takes whichever is smaller, the frames left in the sound or the room left
            // in the buffer. For a 1000-frame sound at position 900 with a 256-frame buffer, 100
            // frames are copied, the position wraps to 0 and, when looping, 156 more follow.
            const std::size_t count = std::min(frameCount_ - position_, frameCount - written);
            std::memcpy(output + written * AudioOutput::channelCount,
                        samples_.data() + position_ * AudioOutput::channelCount,
                        count * AudioOutput::channelCount * sizeof(float));
            position_ += count;
            written += count;
            if (position_ < frameCount_) continue;
            position_ = 0;
            // A negative loops_ repeats forever. Otherwise the sound plays loops_ + 1 times: with
            // loops_ = 2, loopsDone_ goes 0→1, 1→2, and at the third end 2 < 2 fails, so it stops.
            if (loops_ < 0 || loopsDone_ < loops_) {
                ++loopsDone_;
                continue;
            }
            // The last loop is over: the player rewinds and reports the finish.
            playing_ = false;
            loopsDone_ = 0;
            // This records which start has finished, so that ended() can tell whether a later
            // markStarted() has since raised starts_.
            finishedStart_ = starts_;
            // This is the only path that returns false: the last pass has ended, and no later
            // frames of this buffer are written here.
            return false;
        }
        return true;
    }

    void ended() override {
        {
            std::lock_guard lock(mutex_);
            // Started again before this report arrived: that start is what counts now.
            if (playing_ || starts_ != finishedStart_) return;
        }
        // The delegate lock is taken only after mutex_ is released, so a delegate that calls
        // play() or another method that locks mutex_ does not deadlock.
        std::lock_guard lock(delegateMutex_);
        if (owner_ != nullptr && delegate_ != nullptr) delegate_->audioPlayerDidFinishPlaying(*owner_, true);
    }

    void interrupted() override {
        std::lock_guard lock(mutex_);
        // An interruption only clears playing_: the position and loop count are kept, and no
        // finish is reported.
        playing_ = false;
    }

    // Whether it was stopped now (false when it was not playing).
    bool markStopped() {
        std::lock_guard lock(mutex_);
        return std::exchange(playing_, false);
    }
    // Whether it starts now (false when it plays already).
    bool markStarted() {
        std::lock_guard lock(mutex_);
        if (playing_) return false;
        playing_ = true;
        // starts_ counts every real start, and ended() compares it with finishedStart_.
        ++starts_;
        return true;
    }
    bool isPlaying() const {
        std::lock_guard lock(mutex_);
        return playing_;
    }

    int loops() const {
        std::lock_guard lock(mutex_);
        return loops_;
    }
    void setLoops(int loops) {
        std::lock_guard lock(mutex_);
        loops_ = loops;
    }

    double currentTime() const {
        std::lock_guard lock(mutex_);
        return static_cast<double>(position_) / AudioOutput::sampleRate;
    }
    void setCurrentTime(double seconds) {
        // NaN cannot be ordered by clamp, so it leaves the position unchanged.
        if (std::isnan(seconds)) return;
        std::lock_guard lock(mutex_);
        const double frames = std::clamp(seconds, 0.0, duration()) * AudioOutput::sampleRate;
        // The seconds are clamped to the duration and rounded to a frame, then capped at the last
        // frame. Seeking to the very end therefore lands on frame frameCount_ - 1 rather than one
        // past the samples.
        position_ = std::min(static_cast<std::size_t>(std::llround(frames)), frameCount_ - 1);
    }
    // No lock is taken here because frameCount_ is const.
    double duration() const { return static_cast<double>(frameCount_) / AudioOutput::sampleRate; }

    void setDelegate(AudioPlayerDelegate* delegate) {
        std::lock_guard lock(delegateMutex_);
        delegate_ = delegate;
    }
    AudioPlayerDelegate* delegate() const {
        std::lock_guard lock(delegateMutex_);
        return delegate_;
    }
    // The player is going: no report reaches it from now on.
    void detach() {
        std::lock_guard lock(delegateMutex_);
        owner_ = nullptr;
        delegate_ = nullptr;
    }

private:
    const std::vector<float> samples_;
    const std::size_t frameCount_;

    mutable std::mutex mutex_;
    std::size_t position_ = 0;  // in frames
    int loops_ = 0;
    int loopsDone_ = 0;
    bool playing_ = false;
    std::uint64_t starts_ = 0;
    std::uint64_t finishedStart_ = 0;

    // Held while the delegate is called, so that detach() and setDelegate() wait for a call in
    // progress; recursive, so that the delegate may call setDelegate() itself.
    mutable std::recursive_mutex delegateMutex_;
    AudioPlayer* owner_;
    AudioPlayerDelegate* delegate_ = nullptr;
};

namespace {

std::filesystem::path soundPath(const foundation::URL& url) {
    if (!url.isFileURL()) {
        throw MediaError(MediaError::cannotOpen, "Only sound files can be played: " + url.absoluteString());
    }
    return url.path();
}

}  // namespace

AudioPlayer::AudioPlayer(const foundation::URL& url)
    : url_(url), playback_(std::make_shared<Playback>(*this, playback::decodeWholeSound(soundPath(url)))) {}

AudioPlayer::~AudioPlayer() {
    // Stopping comes first so the output no longer renders; detach() then waits for any delegate
    // call in progress and clears the owner.
    AudioOutput::shared().stop(*playback_);
    playback_->detach();
}

const foundation::URL& AudioPlayer::url() const { return url_; }

void AudioPlayer::setDelegate(AudioPlayerDelegate* delegate) { playback_->setDelegate(delegate); }
AudioPlayerDelegate* AudioPlayer::delegate() const { return playback_->delegate(); }

int AudioPlayer::numberOfLoops() const { return playback_->loops(); }
void AudioPlayer::setNumberOfLoops(int loops) { playback_->setLoops(loops); }

bool AudioPlayer::prepareToPlay() {
    // The shared output is opened ahead of time, and the call reports true in every case.
    AudioOutput::shared().prepare();
    return true;
}

bool AudioPlayer::play() {
    // The output is started only on the change from not playing to playing, so a repeated play()
    // never adds the Playback twice.
    if (playback_->markStarted()) AudioOutput::shared().start(playback_);
    return true;
}

void AudioPlayer::pause() {
    if (playback_->markStopped()) AudioOutput::shared().stop(*playback_);
}

// Stop behaves exactly like pause: the position is kept, not rewound.
void AudioPlayer::stop() { pause(); }

bool AudioPlayer::isPlaying() const { return playback_->isPlaying(); }

double AudioPlayer::currentTime() const { return playback_->currentTime(); }
void AudioPlayer::setCurrentTime(double seconds) { playback_->setCurrentTime(seconds); }
double AudioPlayer::duration() const { return playback_->duration(); }

}  // namespace media
