#include "emoji/emoji_player.hpp"

#include <optional>

#include "analytics/analytics.hpp"
#include "app/device_volume.hpp"
#include "concurrency/main_actor.hpp"
#include "events/event.hpp"
#include "foundation/bundle.hpp"
#include "registry/registry.hpp"

namespace quimbel {

namespace {

// The entry's sound, else the fallback; none when neither is in the bundle.
std::optional<foundation::URL> soundURL(const Emoji& asset) {
    const auto& bundle = foundation::Bundle::main();
    if (auto url = bundle.url(asset.audio)) return url;
    return bundle.url("curious", "wav");
}

std::unique_ptr<media::AudioPlayer> loadSound(const Emoji& asset) {
    const auto url = soundURL(asset);
    if (!url) return nullptr;
    try {
        return std::make_unique<media::AudioPlayer>(*url);
    } catch (const std::exception&) {
        return nullptr;  // an unreadable sound leaves the player silent
    }
}

}  // namespace

EmojiPlayer::EmojiPlayer(Emoji asset) : asset_(std::move(asset)), player_(loadSound(asset_)) {
    if (!player_) return;
    player_->setDelegate(this);
    player_->setNumberOfLoops(-1);
    player_->prepareToPlay();
}

EmojiPlayer::~EmojiPlayer() {
    // Waits for a finish report in progress; none comes after.
    if (player_) player_->setDelegate(nullptr);
}

void EmojiPlayer::send(const char* eventName) const {
    common::sharedRegistry().resolve<common::Analytics>()->send(
        Event(eventName, common::AnalyticsParams{{"emoji_name", asset_.name}}));
}

void EmojiPlayer::presented() { send("EmojiPlaybackPresented"); }

void EmojiPlayer::play() {
    send("EmojiPlaybackStarted");
    common::sharedRegistry().resolve<DeviceVolume>()->setVolume(1.0f);
    if (player_) player_->stop();
    isPlaying_ = true;
    if (player_) player_->play();
}

void EmojiPlayer::stop() {
    if (player_) player_->stop();
    isPlaying_ = false;
}

void EmojiPlayer::audioPlayerDidFinishPlaying(media::AudioPlayer&, bool) {
    // The player may be gone by the time the main actor runs this: it is then dropped.
    std::weak_ptr<EmojiPlayer> weak = weak_from_this();
    concurrency::MainActor::shared().post([weak] {
        if (auto player = weak.lock()) player->isPlaying_ = false;
    });
}

}  // namespace quimbel
