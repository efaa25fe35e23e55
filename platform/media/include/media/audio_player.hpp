#pragma once

#include <memory>

#include "foundation/url.hpp"

namespace media {

class AudioPlayer;

// Hears when an audio player's sound has ended by itself.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // The sound played to its end, every loop of it. Called on a background thread (never the
    // main actor); `player` is alive during the call but must not be destroyed in it.
    // `successfully` is false when the sound could not be played to its end.
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) = 0;
};

// Plays one sound file through the app's AudioOutput: any file whose audio FFmpeg decodes.
// The whole sound is decoded when the player is made (the app's sounds are short), so starts,
// loops and positions are exact. Use it from one thread at a time; only the delegate is called
// elsewhere.
class AudioPlayer {
public:
    // Throws MediaError (cannotOpen) when the file is missing, holds no audio, or its audio
    // cannot be decoded.
    explicit AudioPlayer(const foundation::URL& url);
    // Ends the sound. Once this returns, the delegate is not called.
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const foundation::URL& url() const;

    // The delegate is not owned. Once this returns, the previous delegate is not called.
    void setDelegate(AudioPlayerDelegate* delegate);
    AudioPlayerDelegate* delegate() const;

    // How many times the sound repeats after its first play: 0 (the default) plays it once,
    // n plays it n + 1 times, and any negative number repeats it until it is stopped.
    int numberOfLoops() const;
    void setNumberOfLoops(int loops);

    // Readies the output device, so that play() starts at once. True when ready.
    bool prepareToPlay();
    // Plays from the current position; a player that plays already goes on. True when the
    // sound plays.
    bool play();
    // Stops where the sound is; the next play() goes on from there.
    void pause();
    // Stops the sound and keeps its position, like pause(): the next play() goes on from
    // where it stopped. Neither reports a finish.
    void stop();
    bool isPlaying() const;

    // Seconds from the start of the sound, within the current loop.
    double currentTime() const;
    // Moves to `seconds`, held to [0, duration].
    void setCurrentTime(double seconds);
    // The length of the sound in seconds.
    double duration() const;

private:
    class Playback;
    foundation::URL url_;
    std::shared_ptr<Playback> playback_;
};

}  // namespace media
