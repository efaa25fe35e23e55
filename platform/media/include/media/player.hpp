#pragma once

#include <memory>
#include <optional>

#include <asio/awaitable.hpp>

#include "foundation/url.hpp"
#include "media/media_error.hpp"
#include "media/time.hpp"
#include "ui/video_view.hpp"

namespace media {

namespace playback {
class PlayerEngine;
}

// A movie or a sound for a Player: a file, opened when the item is made. An item whose file
// cannot be opened, or holds neither picture nor sound, has the status `failed` and plays
// nothing.
class PlayerItem {
public:
    // Posted on the default NotificationCenter, with the item as its object, when the item has
    // played to its end. It comes from the player's own thread.
    static constexpr const char* didPlayToEndTimeNotification = "PlayerItemDidPlayToEndTime";

    enum class Status { readyToPlay, failed };

    explicit PlayerItem(foundation::URL url);
    PlayerItem(const PlayerItem&) = delete;
    PlayerItem& operator=(const PlayerItem&) = delete;

    const foundation::URL& url() const { return url_; }
    Status status() const { return error_ ? Status::failed : Status::readyToPlay; }
    // Why the item failed (MediaError cannotOpen).
    const std::optional<MediaError>& error() const { return error_; }

    // The length of the item; zero when it failed.
    Time duration() const { return duration_; }
    bool hasVideo() const { return hasVideo_; }
    bool hasAudio() const { return hasAudio_; }
    // The clockwise turn, in degrees (0, 90, 180 or 270), that shows the picture upright: the
    // picture track's preferred transform, as a file made by a phone carries it.
    int rotation() const { return rotation_; }

private:
    foundation::URL url_;
    std::optional<MediaError> error_;
    Time duration_;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    int rotation_ = 0;
};

// Plays one item at a time: its sound through the app's AudioOutput and its pictures, upright,
// through frameSource() for a view. Time runs from the moment play() is called; pictures that
// are late are skipped, and the sound keeps to the time. At the end of the item the player
// pauses and posts PlayerItem::didPlayToEndTimeNotification. Decoding runs on the player's own
// thread. Use the player from one thread at a time.
class Player {
public:
    // A player without an item: it plays nothing and shows no picture.
    Player();
    // A player of a new item for `url`.
    explicit Player(const foundation::URL& url);
    explicit Player(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const;
    // Puts `item` in place of the current one, from its beginning; the rate stays. Null leaves
    // the player without an item.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);

    // Readies the current item to start at once from the current time: the picture at that
    // time decoded and shown through frameSource(), the sound that follows it decoded and the
    // sound output opened. Answers true once it is; false at once without an item or with one
    // that failed, and false when the item is replaced, or the player ends, first. Resumes on
    // the awaiting coroutine's executor.
    asio::awaitable<bool> preroll();

    // Rate 1: time runs. At the end of the item, play() reaches the end again at once (the
    // notification is posted again): seek first to play it again.
    void play();
    // Rate 0: time stands still where it is.
    void pause();
    float rate() const;

    // Moves to `time`, held to the item's length; the picture at that time is shown, also
    // while paused. A seek to where a paused player stands keeps what it has decoded (a
    // preroll's sound, say).
    void seek(Time time);
    // Time in the current item; zero without one.
    Time currentTime() const;

    // The pictures of the current item, turned upright; none without an item or before the
    // first picture is decoded. The same source for every item of this player.
    std::shared_ptr<ui::FrameSource> frameSource() const;

private:
    std::shared_ptr<playback::PlayerEngine> engine_;
};

}  // namespace media
