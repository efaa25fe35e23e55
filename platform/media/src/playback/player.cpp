/*
 * Each PlayerItem checks and summarizes its file once, when it is made, and keeps any failure in
 * error_ instead of throwing. A Player starts a PlayerEngine at construction, forwards every call
 * to it, and shuts it down in its destructor. preroll() turns the engine's callback into an
 * awaitable.
 */
#include "media/player.hpp"

#include "concurrency/continuation.hpp"
#include "media_summary.hpp"
#include "player_engine.hpp"

namespace media {

PlayerItem::PlayerItem(foundation::URL url) : url_(std::move(url)) {
    try {
        if (!url_.isFileURL()) {
            throw MediaError(MediaError::cannotOpen, "Only files can be played: " + url_.absoluteString());
        }
        const auto summary = playback::summarize(url_.path());
        if (!summary.hasVideo && !summary.hasAudio) {
            throw MediaError(MediaError::cannotOpen,
                             "The file " + url_.lastPathComponent() + " holds neither a picture nor a sound");
        }
        // The duration is kept at a timescale of 600. A TimeError thrown while making it is caught
        // below and kept as a cannotOpen error.
        duration_ = Time::makeWithSeconds(summary.duration, 600);
        hasVideo_ = summary.hasVideo;
        hasAudio_ = summary.hasAudio;
        rotation_ = summary.rotation;
    } catch (const MediaError& error) {
        error_ = error;
    } catch (const TimeError& error) {
        error_ = MediaError(MediaError::cannotOpen, "The length of " + url_.lastPathComponent() + " cannot be read");
    }
}

// start() is called only after make_shared because it uses weak_from_this(), which is empty inside
// the engine's constructor.
Player::Player() : engine_(std::make_shared<playback::PlayerEngine>()) { engine_->start(); }

Player::Player(const foundation::URL& url) : Player(std::make_shared<PlayerItem>(url)) {}

// Delegating to Player() means the engine's thread is running before the item is handed over.
Player::Player(std::shared_ptr<PlayerItem> item) : Player() { replaceCurrentItem(std::move(item)); }

Player::~Player() { engine_->shutdown(); }

std::shared_ptr<PlayerItem> Player::currentItem() const { return engine_->currentItem(); }

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) { engine_->replaceCurrentItem(std::move(item)); }

namespace {

// Holds the engine, not the player, so that a player let go meanwhile answers false.
asio::awaitable<bool> prerollOf(std::shared_ptr<playback::PlayerEngine> engine) {
    auto body = [engine](concurrency::CheckedContinuation<bool> done) {
        // The engine answers true once the current item is loaded with nothing pending, and false
        // when the item is not playable, is replaced, or the engine shuts down.
        engine->preroll([done](bool ready) { done.resume(ready); });
    };
    auto wait = concurrency::withCheckedContinuation<bool>(std::move(body));
    co_return co_await std::move(wait);
}

}  // namespace

// The coroutine receives its own copy of engine_, so the engine outlives a player released while
// the preroll waits.
asio::awaitable<bool> Player::preroll() { return prerollOf(engine_); }

void Player::play() { engine_->play(); }

void Player::pause() { engine_->pause(); }

float Player::rate() const { return engine_->rate(); }

void Player::seek(Time time) { engine_->seek(time.seconds()); }

// The engine's seconds are turned back into a Time at the same timescale of 600 that items use.
Time Player::currentTime() const { return Time::makeWithSeconds(engine_->currentTime(), 600); }

std::shared_ptr<ui::FrameSource> Player::frameSource() const { return engine_->frames(); }

}  // namespace media
