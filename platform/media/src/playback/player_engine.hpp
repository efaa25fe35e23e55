#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "audio_converter.hpp"
#include "media/player.hpp"
#include "picture_converter.hpp"
#include "playback_clock.hpp"
#include "player_frames.hpp"
#include "player_sound.hpp"
#include "../decoding/stream_decoder.hpp"

namespace media::playback {

// What a Player does: the control calls on the caller's thread, and a thread of its own that
// decodes the current item ahead of its time, shows each picture when it is due, hands the
// sound to the output and ends the item.
class PlayerEngine : public std::enable_shared_from_this<PlayerEngine> {
public:
    PlayerEngine();
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // Starts the thread; once, right after the engine is made.
    void start();
    // Ends the thread and the sound; once, before the engine goes.
    void shutdown();

    std::shared_ptr<PlayerItem> currentItem() const;
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    // Calls `done` with whether the current item got ready to start at once (Player::preroll):
    // on the engine's thread, or on the caller's when there is nothing to ready.
    void preroll(std::function<void(bool)> done);
    void play();
    void pause();
    float rate() const;
    void seek(double seconds);
    double currentTime() const;
    std::shared_ptr<PlayerFrames> frames() const { return frames_; }

private:
    // On the engine's thread.
    void run();
    void load(const std::shared_ptr<PlayerItem>& item);
    void moveTo(double seconds);
    void fillSound();
    void fillPictures();
    void showDuePictures();
    // Shows `frame` at the size the screen draws it, and keeps it for a change of that size.
    void show(capture::FramePtr frame);
    void finishItem();
    // Answers the prerolls waiting once the current item is loaded at the time asked for.
    void completePrerolls();
    std::chrono::milliseconds nextWait(bool playing) const;
    // After the output interrupted the sound.
    void interrupted();
    void startTimeWhenReady();
    // Answers false to the prerolls waiting.
    void abandonPrerolls();

    std::shared_ptr<PlaybackClock> clock_ = std::make_shared<PlaybackClock>();
    std::shared_ptr<PlayerFrames> frames_ = std::make_shared<PlayerFrames>();
    std::shared_ptr<PlayerSound> sound_;

    // The control state, shared with the thread.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool quit_ = false;
    bool woken_ = false;
    bool drawnSizeChanged_ = false;
    std::shared_ptr<PlayerItem> item_;
    std::optional<std::shared_ptr<PlayerItem>> pendingItem_;
    std::optional<double> pendingSeek_;
    float rate_ = 0;
    bool ready_ = false;  // the thread has loaded the current item
    std::vector<std::function<void(bool)>> prerolls_;

    // The engine's thread alone uses these.
    struct Picture {
        capture::FramePtr frame;
        double time = 0;
    };
    std::shared_ptr<PlayerItem> loaded_;
    std::unique_ptr<decoding::StreamDecoder> pictureReader_;
    std::unique_ptr<decoding::StreamDecoder> soundReader_;
    AudioConverter soundConverter_;
    PictureConverter pictureConverter_;
    std::deque<Picture> pictures_;
    capture::FramePtr shownFrame_;
    bool picturesEnded_ = true;
    bool soundEnded_ = true;
    double soundStartsAt_ = 0;  // sound before this time is dropped (after a move)

    std::thread thread_;
};

}  // namespace media::playback
