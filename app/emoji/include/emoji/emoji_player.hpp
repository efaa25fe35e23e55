#pragma once

#include <memory>

#include "concurrency/observable.hpp"
#include "emoji/emoji.hpp"
#include "media/audio_player.hpp"

namespace quimbel {

// Plays the sound of one catalogue entry in an endless loop for the player screen. The sound
// is loaded and prepared when the player is made; each start raises the device volume and is
// reported to analytics. Made with std::make_shared and used on the main actor.
class EmojiPlayer final : public concurrency::ObservableObject,
                          public media::AudioPlayerDelegate,
                          public std::enable_shared_from_this<EmojiPlayer> {
public:
    // Finds the entry's sound in the main bundle by its full file name, else "curious.wav".
    // Never fails: without a readable sound the player has no audio player.
    explicit EmojiPlayer(Emoji asset);
    // Ends the sound; a finish reported after this is dropped.
    ~EmojiPlayer() override;

    const Emoji& asset() const { return asset_; }
    // Whether the screen shows the playing state.
    const concurrency::Published<bool>& isPlaying() const { return isPlaying_; }
    // The loaded sound; null when none was found or it could not be opened.
    const media::AudioPlayer* player() const { return player_.get(); }

    // Reports that the player screen was shown ("EmojiPlaybackPresented").
    void presented();
    // Reports the start ("EmojiPlaybackStarted"), raises the volume, and starts the looping
    // sound from where it stopped; sets isPlaying, also without a sound.
    void play();
    // Stops the sound where it is and clears isPlaying.
    void stop();

    // The audio player's own end, on its thread: isPlaying is cleared on the main actor.
    void audioPlayerDidFinishPlaying(media::AudioPlayer& player, bool successfully) override;

private:
    void send(const char* eventName) const;

    const Emoji asset_;
    concurrency::Published<bool> isPlaying_{*this, false};
    std::unique_ptr<media::AudioPlayer> player_;
};

}  // namespace quimbel
